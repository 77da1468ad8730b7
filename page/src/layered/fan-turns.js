// Where the lines of a box's fan turn off their level runs. Steep lines that leave one side of
// a box and all turn at one x run as one thick bundle near the box: a port step apart, they
// stand a fraction of a unit apart sideways. Each turned where it stands APART sideways from
// the line beside it instead (the line that falls furthest turning first), they leave as
// separate lines and cannot cross each other: a line that turns no sooner than the lines that
// fall further, or that reaches their height only past their turns, passes beside them. Every
// level run stays within MOST_RUN of the box, so the turn still reads as the end of the port's
// stub, and short of any other line that passes its port's height there (from another box, a
// layer it passes, or a line of its own box that runs straight on through the next layer), so
// a longer level run crosses nothing new. Gentle lines a port step apart already stand apart
// and keep their turn.

// The longest level run beside a box that still reads as its port's stub.
const MOST_RUN = 24;
// How far apart sideways two neighbouring lines of a fan should stand where they leave.
const APART = 4;
// Less than this apart, a fan keeps one turn.
const LEAST_APART = 2;
// How far a level run stops short of a line passing its height.
const SHORT_OF = 2;
// Up to this many vertices (boxes and placeholders) in a group its fans turn apart; larger
// groups keep one turn for all (there steep lines pass many boxes each, and the checks add up).
const FAN_LIMIT = 3000;

/**
 * Moves the first turns of the lines leaving the boxes of each layer (lines[i]: edge i's run
 * [x, y, x, y, ...] from its first turn, changed in place). leaving[v]: v's edges; edgeAt[u]:
 * the edge of placeholder u; firstOf(l): the level run out of layer l's boxes; left: each
 * layer's x.
 */
export function staggerFans(g, layers, leaving, edgeAt, lines, left, nodeW, firstOf) {
  const { n } = g;
  if (g.total > FAN_LIMIT) return;
  const member = new Uint8Array(lines.length); // 1: a line of a fan of this layer
  for (let l = 0; l + 1 < layers.length; l++) {
    const x0 = left[l] + nodeW;
    const bandLo = x0 + firstOf(l);
    const bandHi = x0 + MOST_RUN;
    // Short of the gap's middle, so a line turned at both ends still runs on across it.
    const middle = (x0 + left[l + 1]) / 2 - 1;
    // The boxes of the layer with a fan, top to bottom: its runs of lines and the span of their
    // ports' heights.
    const fans = [];
    for (const v of layers[l]) {
      if (v >= n || leaving[v].length < 2) continue;
      const runs = fanRuns(leaving[v], lines, left[l + 1]);
      if (!runs.length) continue;
      let low = Infinity;
      let high = -Infinity;
      for (const run of runs) {
        for (const i of run) {
          member[i] = 1;
          low = Math.min(low, lines[i][1]);
          high = Math.max(high, lines[i][1]);
        }
      }
      fans.push({ v, runs, low, high, limit: Math.min(bandHi, middle) });
    }
    if (!fans.length) continue;
    // Each line across the band (straight there: out of a box or a layer it passes) lowers the
    // limit of each fan whose ports' heights it passes: to where it reaches the first of them.
    // A line from another box or a layer it passes starts outside the span; one of the fan's own
    // box not in its runs (one that runs straight on) may start within it.
    const across = (i, from) => {
      const ya = yOn(lines[i], bandLo);
      const yb = yOn(lines[i], bandHi);
      const top = Math.min(ya, yb);
      const bottom = Math.max(ya, yb);
      const xAt = (y) => (ya === yb ? bandLo : bandLo + ((y - ya) / (yb - ya)) * (bandHi - bandLo)) - SHORT_OF;
      for (let k = firstReaching(fans, top); k < fans.length && fans[k].low <= bottom; k++) {
        const fan = fans[k];
        if (fan.v !== from) {
          fan.limit = Math.min(fan.limit, xAt(Math.min(fan.high, Math.max(fan.low, ya))));
          continue;
        }
        if (member[i]) continue;
        for (const run of fan.runs) {
          for (const j of run) {
            const y = lines[j][1];
            if (y >= top && y <= bottom) fan.limit = Math.min(fan.limit, xAt(y));
          }
        }
      }
    };
    for (const u of layers[l]) {
      if (u < n) for (const i of leaving[u]) across(i, u);
      else across(edgeAt[u], -1);
    }
    for (const fan of fans) {
      for (const run of fan.runs) {
        if (fan.limit > bandLo) turnApart(run, lines, bandLo, fan.limit);
        for (const i of run) member[i] = 0;
      }
    }
  }
}

/**
 * The runs of lines of one box side that may turn later, for each direction: the line that
 * falls (or rises) furthest, which keeps its turn, then the others that fall (rise) in the
 * order of their far ends. A line whose next point lies past gapEnd runs straight on through
 * the next layer's window, which its turn must not leave: it keeps its turn, and the lines of
 * the run turn short of where it passes their heights, as short of any other line.
 */
function fanRuns(side, lines, gapEnd) {
  const falling = [];
  const rising = [];
  for (const i of side) {
    const line = lines[i];
    if (line[2] > gapEnd) continue;
    if (line[3] > line[1]) falling.push(i);
    else if (line[3] < line[1]) rising.push(i);
  }
  const runs = [];
  if (falling.length > 1) runs.push(byFarEnd(falling, lines, 1));
  if (rising.length > 1) runs.push(byFarEnd(rising, lines, -1));
  return runs;
}

/** Sorts a run by its lines' far ends, the furthest (sign 1: lowest) first, ties kept in order. */
function byFarEnd(run, lines, sign) {
  for (let k = 1; k < run.length; k++) {
    const i = run[k];
    const y = sign * lines[i][3];
    let j = k - 1;
    while (j >= 0 && sign * lines[run[j]][3] < y) {
      run[j + 1] = run[j];
      j--;
    }
    run[j + 1] = i;
  }
  return run;
}

/**
 * Turns the lines of one run after its first, from x up to limit: each where it stands apart
 * sideways from the line before it as that one leaves its level run, as far apart as the room
 * up to limit allows, up to APART; a run that would stand less than LEAST_APART apart keeps
 * its turns (a bundle either way, and shorter so). A line that turns no sooner than every line
 * before it cannot cross them (they fall further); one that would turn sooner does so only
 * SHORT_OF past the turns of those whose heights it reaches (it passes their level runs
 * beyond their ends), else with the latest of them.
 */
function turnApart(run, lines, x, limit) {
  const m = run.length;
  const turns = new Float64Array(m).fill(x);
  // Each line's port height, and its slope if it turned at the limit: no gentler than it will be.
  const port = new Float64Array(m);
  const slopes = new Float64Array(m);
  for (let k = 0; k < m; k++) {
    const line = lines[run[k]];
    port[k] = line[1];
    slopes[k] = Math.abs(line[3] - line[1]) / (line[2] - limit);
  }
  // The turns for lines `apart` apart; the latest of them.
  const place = (apart) => {
    let latest = x;
    for (let k = 1; k < m; k++) {
      const slope = slopes[k];
      let turn = Math.max(x, turns[k - 1] + apart - Math.abs(port[k] - port[k - 1]) / slope);
      if (turn < latest) {
        for (let j = 0; j < k; j++) turn = Math.max(turn, turns[j] + SHORT_OF - Math.abs(port[k] - port[j]) / slope);
        turn = Math.min(turn, latest);
      }
      turns[k] = turn;
      latest = Math.max(latest, turn);
    }
    return latest;
  };
  let apart = APART;
  if (place(apart) > limit) {
    let low = 0;
    for (let round = 0; round < 12; round++) {
      if (place((low + apart) / 2) > limit) apart = (low + apart) / 2;
      else low = (low + apart) / 2;
    }
    apart = low;
    if (apart < LEAST_APART) return;
    place(apart);
  }
  run.forEach((i, k) => (lines[i][0] = turns[k]));
}

/** The first fan whose ports reach down to y (the fans top to bottom). */
function firstReaching(fans, y) {
  let a = 0;
  let b = fans.length;
  while (a < b) {
    const m = (a + b) >> 1;
    if (fans[m].high < y) a = m + 1;
    else b = m;
  }
  return a;
}

/** The y of a run at x: on the segment that spans x (found by halving), or at the nearer end. */
function yOn(line, x) {
  if (x <= line[0]) return line[1];
  let a = 1;
  let b = line.length / 2;
  while (a < b) {
    const m = (a + b) >> 1;
    if (line[2 * m] < x) a = m + 1;
    else b = m;
  }
  if (a === line.length / 2) return line[line.length - 1];
  const k = 2 * a;
  return line[k - 1] + ((line[k + 1] - line[k - 1]) * (x - line[k - 2])) / (line[k] - line[k - 2]);
}

/**
 * The same for the lines coming into the boxes of each layer (entering[v]: v's edges; lines
 * end on the stub into their box; stubOf(l): that stub into layer l's boxes): a fan-in's steep
 * lines turn onto their level runs in steps, the one from furthest last, as staggerFans does
 * with the drawing turned round.
 */
export function staggerFanIns(g, layers, entering, edgeAt, lines, left, nodeW, stubOf) {
  if (g.total > FAN_LIMIT) return;
  const last = layers.length - 1;
  // Every line turned round in place for the while (and back after), so as not to copy them.
  for (const line of lines) turnRound(line);
  const turnedLeft = Array.from({ length: layers.length }, (_, k) => -(left[last - k] + nodeW));
  staggerFans(g, [...layers].reverse(), entering, edgeAt, lines, turnedLeft, nodeW, (k) => stubOf(last - k));
  for (const line of lines) turnRound(line);
}

/** Turns a run [x, y, ...] round in place: from its other end, x negated. */
function turnRound(line) {
  for (let a = 0, b = line.length - 2; a <= b; a += 2, b -= 2) {
    const xa = line[a];
    const ya = line[a + 1];
    line[a] = -line[b];
    line[a + 1] = line[b + 1];
    line[b] = -xa;
    line[b + 1] = ya;
  }
}
