// Reads a JSON array of BR Code payloads on standard input and prints, as a JSON array,
// what the independent parser pix-utils makes of each one.
'use strict';
const { parsePix, hasError } = require('pix-utils');
const { computeCRC } = require('pix-utils/dist/main/crc');

let input = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => (input += chunk));
process.stdin.on('end', () => {
  const payloads = JSON.parse(input);
  const results = payloads.map((payload) => {
    const crcOk = payload.slice(-8, -4) === '6304' && computeCRC(payload) === payload.slice(-4);
    let pix;
    try {
      pix = parsePix(payload);
    } catch (e) {
      // Some malformed payloads make the parser throw: that is a rejection too.
      return { accepted: false, error: String(e), crcOk };
    }
    if (hasError(pix)) {
      return { accepted: false, error: String(pix.message || pix.error), crcOk };
    }
    return {
      accepted: true,
      crcOk,
      type: pix.type,
      pixKey: pix.pixKey,
      merchantName: pix.merchantName,
      merchantCity: pix.merchantCity,
      transactionAmount: pix.transactionAmount,
      txid: pix.txid,
    };
  });
  process.stdout.write(JSON.stringify(results));
});
