#!/bin/sh
# gerar-certificados.sh <pasta>: the certificates of the mock provider's tests, made afresh by
# openssl: a test CA; the server's certificate for 127.0.0.1 and one for another name; a client
# certificate from the CA (PEM and PKCS#12 with a password) and one from a CA the server does
# not trust.
set -eu
d=$1
rm -rf "$d"; mkdir -p "$d"; cd "$d"
o() { openssl "$@" 2>/dev/null; }
ac() { # <nome> <assunto>
    o req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -days 2 -subj "/CN=$2" \
        -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
}
folha() { # <nome> <ac> <assunto> <extensões>
    o req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=$3"
    printf '%s\n' "$4" > "$1.ext"
    o x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial -out "$1.pem" -days 2 \
        -extfile "$1.ext"
}
ac ac "Talvo AC de teste"
ac ac-estranha "AC que o banco não conhece"
folha servidor ac 127.0.0.1 "subjectAltName=IP:127.0.0.1,DNS:localhost
extendedKeyUsage=serverAuth"
folha servidor-outro ac outro.exemplo "subjectAltName=DNS:outro.exemplo
extendedKeyUsage=serverAuth"
folha cliente ac "loja-teste" "extendedKeyUsage=clientAuth"
folha cliente-estranho ac-estranha "intruso" "extendedKeyUsage=clientAuth"
# -legacy-free AES PKCS#12, as banks hand them out today; Schannel reads it too.
o pkcs12 -export -in cliente.pem -inkey cliente.key -out cliente.p12 -passout pass:senha-do-p12 \
    -keypbe AES-256-CBC -certpbe AES-256-CBC -macalg sha256
o pkcs12 -export -in cliente-estranho.pem -inkey cliente-estranho.key -out cliente-estranho.p12 \
    -passout pass:senha-do-p12 -keypbe AES-256-CBC -certpbe AES-256-CBC -macalg sha256
printf 'segredo-do-cliente-XYZ123' > client-secret.txt
printf 'senha-do-p12' > senha.txt
ls > /dev/null
