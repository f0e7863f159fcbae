// Signs each request of a JSON file with an independent signing library and prints one
// Authorization header a line. Usage: node sign_oracle.js CASES.json (NODE_PATH must reach aws4).
const fs = require('fs');
const aws4 = require('aws4');

const cases = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
for (const c of cases) {
  const headers = {};
  for (const [name, value] of c.headers) headers[name] = value;
  const body = Buffer.from(c.bodyHex, 'hex');
  const req = {
    host: c.host,
    path: c.path,
    method: c.method,
    headers,
    service: c.service,
    region: c.region,
    // body headers are sent but not signed by the client
    extraHeadersToIgnore: { 'content-type': true, 'content-length': true, 'content-md5': true },
  };
  if (body.length > 0) req.body = body;
  aws4.sign(req, { accessKeyId: c.accessKey, secretAccessKey: c.secretKey });
  process.stdout.write(req.headers.Authorization + '\n');
}
