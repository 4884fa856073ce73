// Runs the Khronos glTF validator on one file: prints its findings, exits 1 on any error.
// Usage: node validate_gltf.mjs VALIDATOR_PACKAGE_DIR FILE
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import path from 'node:path';

const [packageDir, file] = process.argv.slice(2);
const validator = createRequire(import.meta.url)(path.resolve(packageDir));
const data = await readFile(file);
const report = await validator.validateBytes(new Uint8Array(data), {
  uri: path.basename(file),
  maxIssues: 0,
  writeTimestamp: false,
  externalResourceFunction: (uri) =>
    readFile(path.resolve(path.dirname(file), decodeURIComponent(uri))).then((b) => new Uint8Array(b)),
});
const issues = report.issues;
console.log(`validator ${report.validatorVersion}: ${issues.numErrors} errors, ${issues.numWarnings} warnings, ` +
            `${issues.numInfos} infos, ${issues.numHints} hints`);
for (const m of issues.messages) console.log(`${m.severity} ${m.code} ${m.pointer ?? ''}: ${m.message}`);
process.exit(issues.numErrors === 0 ? 0 : 1);
