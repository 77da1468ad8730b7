// A panel laid over other parts of the page: while it is shown, what it covers is inert, so
// neither Tab, a click nor a key reaches a control the user cannot see.

/** Makes `covered` inert whenever `panel` is shown (its `hidden` attribute is off). */
export function coverWhileShown(panel, covered) {
  const apply = () => {
    for (const el of covered) el.inert = !panel.hidden;
  };
  new MutationObserver(apply).observe(panel, { attributes: true, attributeFilter: ['hidden'] });
  apply();
}
