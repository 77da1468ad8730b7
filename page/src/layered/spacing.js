// Distances of the layered drawing, in the page's units (a box is 190 by 58).
export const SPACING = {
  padding: 12,
  betweenLayers: 48, // the least gap between two layers
  nodeGap: 14, // between two boxes of one layer
  passGap: 8, // next to an edge passing through a layer
  groupGap: 40, // between two connected groups
  stub: 10, // the level run of an edge next to its box
  portStep: 12, // the most room between two ports on one side of a box
  columnRoom: 34, // the most free room between two boxes of a column beyond their gaps (as a rule)
};
