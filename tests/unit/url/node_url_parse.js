// Reads a JSON array of [input, base-or-null] pairs from the file named by the first argument
// and writes a JSON array with, for each pair, the href that Node's WHATWG URL parser gives, or
// null when it throws.
'use strict';
const fs = require('fs');

const cases = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const results = cases.map(([input, base]) => {
  try {
    return base === null ? new URL(input).href : new URL(input, base).href;
  } catch {
    return null;
  }
});
process.stdout.write(JSON.stringify(results));
