// Reads a JSON array of BR Code texts on standard input and prints, as a JSON array, whether
// the independent parser pix-utils accepts each one and the fields it reads.
'use strict';
const { parsePix, hasError } = require('pix-utils');

let input = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => (input += chunk));
process.stdin.on('end', () => {
  const textos = JSON.parse(input);
  const results = textos.map((texto) => {
    let pix;
    try {
      pix = parsePix(texto);
    } catch (e) {
      // Some malformed texts make the parser throw: that is a rejection too.
      return { accepted: false, error: String(e) };
    }
    if (hasError(pix)) {
      return { accepted: false, error: String(pix.message || pix.error) };
    }
    return {
      accepted: true,
      type: pix.type,
      pixKey: pix.pixKey || '',
      url: pix.url || '',
      infoAdicional: pix.infoAdicional || '',
      merchantCategoryCode: pix.merchantCategoryCode || '',
      transactionCurrency: pix.transactionCurrency || '',
      countryCode: pix.countryCode || '',
      merchantName: pix.merchantName || '',
      merchantCity: pix.merchantCity || '',
      transactionAmount: pix.transactionAmount || 0,
      txid: pix.txid || '',
    };
  });
  process.stdout.write(JSON.stringify(results));
});
