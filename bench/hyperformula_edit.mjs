// HyperFormula on formula_bench's mixed workbook: 100,000 rows of six numbers (A to F) and six
// formulas each (G to L, the texts of bench/mixed_formula_texts.h), then the same single-cell edits
// of column A as formula_bench makes, each with the recalculation it starts.
//
//   node hyperformula_edit.mjs NODE_DIR [ROWS]
//
// NODE_DIR holds node_modules/hyperformula (engine_speed_bench installs it there with npm). Prints
// one line of key=value pairs for engine_speed_bench: the version, the seconds to enter the formulas
// (parsed and linked, evaluation suspended) and of the first calculation, the first edit and the
// median of the later edits in milliseconds with the cells each changed, the peak resident set
// (KiB) with the inputs alone and with the formulas, and the checksum formula_bench prints (the sum
// of G to K and the length of the texts of L, after the edits). Smart rounding is off, so that the
// values are the doubles computed, as ours are, and the checksums can be compared.
import { createRequire } from 'module';
import path from 'path';

const nodeDir = process.argv[2];
const rows = Number(process.argv[3] || 100000);
if (!nodeDir) {
  console.error('usage: node hyperformula_edit.mjs NODE_DIR [ROWS]');
  process.exit(2);
}
const { HyperFormula } = createRequire(path.resolve(nodeDir) + '/')('hyperformula');

function formulaText(kind, row) {
  const n = row + 1;
  switch (kind) {
    case 0: return `=A${n}+B${n}`;
    case 1: return `=A${n}*C${n}`;
    case 2: return `=SUM(A${n}:A${row + 10})`;
    case 3: return `=IF(A${n}>B${n},A${n}-B${n},0)`;
    case 4: return `=AVERAGE(A${n}:F${n})`;
    default: return `=A${n}&" "&B${n}`;
  }
}

const seconds = (start) => Number(process.hrtime.bigint() - start) / 1e9;
const peakKb = () => process.resourceUsage().maxRSS;

const inputs = [];
for (let r = 0; r < rows; ++r) {
  const line = [];
  for (let c = 0; c < 6; ++c) line.push(r * 0.5 + c);
  inputs.push(line);
}
const hf = HyperFormula.buildFromArray(inputs, { licenseKey: 'gpl-v3', maxRows: Math.max(rows + 10, 40000), smartRounding: false });
const sheet = 0;
const inputsPeak = peakKb();

const formulas = [];
for (let r = 0; r < rows; ++r) {
  const line = [];
  for (let k = 0; k < 6; ++k) line.push(formulaText(k, r));
  formulas.push(line);
}
let start = process.hrtime.bigint();
hf.suspendEvaluation();
hf.setCellContents({ sheet, row: 0, col: 6 }, formulas);
const enter = seconds(start);
start = process.hrtime.bigint();
hf.resumeEvaluation();
const firstCalculation = seconds(start);
const formulasPeak = peakKb();

start = process.hrtime.bigint();
const firstChanged = hf.setCellContents({ sheet, row: 0, col: 0 }, 1000).length;
const firstEdit = seconds(start);
const edits = [];
for (let i = 0; i < 21; ++i) {
  const row = ((i + 1) * 7919) % rows;
  start = process.hrtime.bigint();
  const changed = hf.setCellContents({ sheet, row, col: 0 }, i + 0.25).length;
  edits.push({ time: seconds(start), changed });
}
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

let sum = 0;
let textLength = 0;
for (let r = 0; r < rows; ++r) {
  for (let k = 0; k < 5; ++k) sum += Number(hf.getCellValue({ sheet, row: r, col: 6 + k }));
  textLength += String(hf.getCellValue({ sheet, row: r, col: 11 })).length;
}

console.log([
  `version=${HyperFormula.version}`, `rows=${rows}`, `formulas=${rows * 6}`,
  `enter_s=${enter.toFixed(3)}`, `first_calculation_s=${firstCalculation.toFixed(3)}`,
  `first_edit_ms=${(firstEdit * 1000).toFixed(3)}`, `first_edit_changed=${firstChanged}`,
  `edit_median_ms=${(median(edits.map((e) => e.time)) * 1000).toFixed(3)}`,
  `edit_changed_median=${median(edits.map((e) => e.changed))}`, `edits=${edits.length}`,
  `inputs_peak_kb=${inputsPeak}`, `peak_kb=${formulasPeak}`,
  `checksum=${sum.toFixed(1)}`, `text_length=${textLength}`,
].join(' '));
