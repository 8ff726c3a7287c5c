// Reads one Chinese clause per line on stdin and writes, for each, one line
// holding a JSON array of its toneless pinyin syllables (ü written as "v").
// Usage: node pinyin.cjs <node_modules directory that holds pinyin-pro>
'use strict';
const path = require('path');
const readline = require('readline');

const modulesDir = process.argv[2];
if (!modulesDir) {
  process.stderr.write('usage: node pinyin.cjs NODE_MODULES_DIR\n');
  process.exit(2);
}
const { pinyin } = require(path.resolve(modulesDir, 'pinyin-pro'));

const rl = readline.createInterface({ input: process.stdin, crlfDelay: Infinity });
const out = [];
rl.on('line', (line) => {
  out.push(JSON.stringify(pinyin(line, { toneType: 'none', type: 'array', v: true })));
});
rl.on('close', () => {
  process.stdout.write(out.length ? out.join('\n') + '\n' : '');
});
