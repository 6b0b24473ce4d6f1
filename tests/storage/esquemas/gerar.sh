#!/bin/sh
# Makes the databases of every earlier layout, each with the statements that release ran when it
# opened talvo.db (and those it ran on first use: a confirmed statement, a bank connection), and
# a few rows. None records a schema version: no release did. Run from anywhere; writes beside
# itself.
set -eu
cd "$(dirname "$0")"

chaves="CREATE TABLE IF NOT EXISTS tbchaves ( id_chave INTEGER PRIMARY KEY AUTOINCREMENT,  chave VARCHAR UNIQUE,  tipo VARCHAR,  nome VARCHAR,  descricao VARCHAR,  cidade VARCHAR );"
faturas="CREATE TABLE IF NOT EXISTS tbfaturas ( id_fatura INTEGER PRIMARY KEY AUTOINCREMENT,  id_unico VARCHAR,  id_chave INTEGER,  nome_cliente VARCHAR,  email VARCHAR,  telefone VARCHAR,  descricao_fatura VARCHAR,  detalhes VARCHAR,  identificador VARCHAR,  data_emissao DATETIME,  data_vencimento DATETIME,  status INTEGER DEFAULT 0,  valor REAL );"
indice="CREATE INDEX IF NOT EXISTS idx_tbfaturas_status_vencimento ON tbfaturas (status, data_vencimento, valor);"
extrato="CREATE TABLE IF NOT EXISTS extrato_importado ( id INTEGER PRIMARY KEY AUTOINCREMENT,  id_banco VARCHAR NOT NULL UNIQUE,  id_fatura INTEGER,  arquivo VARCHAR,  data_importacao DATETIME );"
pagamentos="CREATE TABLE IF NOT EXISTS tbfaturas_pagamento ( id_fatura INTEGER PRIMARY KEY,  data_pagamento DATETIME NOT NULL );CREATE TRIGGER IF NOT EXISTS trg_tbfaturas_paga AFTER UPDATE OF status ON tbfaturas WHEN new.status = 1 AND coalesce(old.status, -1) <> 1 BEGIN INSERT OR REPLACE INTO tbfaturas_pagamento (id_fatura, data_pagamento) VALUES (new.id_fatura, datetime('now', 'localtime')); END;CREATE TRIGGER IF NOT EXISTS trg_tbfaturas_nao_paga AFTER UPDATE OF status ON tbfaturas WHEN coalesce(new.status, -1) <> 1 BEGIN DELETE FROM tbfaturas_pagamento WHERE id_fatura = old.id_fatura; END;CREATE TRIGGER IF NOT EXISTS trg_tbfaturas_excluida AFTER DELETE ON tbfaturas BEGIN DELETE FROM tbfaturas_pagamento WHERE id_fatura = old.id_fatura; END;"
recorrencia="CREATE TABLE IF NOT EXISTS tbfaturas_recorrencia ( id_fatura INTEGER PRIMARY KEY,  dia INTEGER NOT NULL CHECK (dia BETWEEN 1 AND 31),  ate DATETIME,  meses INTEGER );CREATE TABLE IF NOT EXISTS tbfaturas_mes_gerado ( id_modelo INTEGER NOT NULL,  mes VARCHAR NOT NULL,  id_fatura INTEGER,  UNIQUE (id_modelo, mes) );CREATE TRIGGER IF NOT EXISTS trg_tbfaturas_recorrencia_excluida AFTER DELETE ON tbfaturas BEGIN DELETE FROM tbfaturas_recorrencia WHERE id_fatura = old.id_fatura; END;"
apipix="CREATE TABLE IF NOT EXISTS tbconexoes_pix ( id_conexao INTEGER PRIMARY KEY AUTOINCREMENT,  nome VARCHAR NOT NULL UNIQUE,  url VARCHAR NOT NULL,  token_url VARCHAR NOT NULL,  client_id VARCHAR NOT NULL,  formato VARCHAR NOT NULL,  certificado VARCHAR,  ca VARCHAR,  ultima_consulta DATETIME );CREATE TABLE IF NOT EXISTS tbconexoes_pix_chaves ( id_conexao INTEGER NOT NULL,  id_chave INTEGER NOT NULL UNIQUE );CREATE TABLE IF NOT EXISTS tbfaturas_cobranca ( id_fatura INTEGER PRIMARY KEY,  id_conexao INTEGER NOT NULL,  txid VARCHAR NOT NULL UNIQUE,  tipo VARCHAR NOT NULL,  status VARCHAR,  pix_copia_e_cola VARCHAR,  location VARCHAR );CREATE TABLE IF NOT EXISTS tbfaturas_documento ( id_fatura INTEGER PRIMARY KEY,  cpf_cnpj VARCHAR NOT NULL );CREATE TABLE IF NOT EXISTS tbpix_recebidos ( end_to_end_id VARCHAR PRIMARY KEY,  id_conexao INTEGER,  txid VARCHAR,  valor_centavos INTEGER,  horario DATETIME,  id_fatura INTEGER,  situacao VARCHAR NOT NULL );CREATE TABLE IF NOT EXISTS tbpix_devolucoes ( end_to_end_id VARCHAR NOT NULL,  id_devolucao VARCHAR NOT NULL,  valor_centavos INTEGER,  status VARCHAR,  rtr_id VARCHAR,  PRIMARY KEY (end_to_end_id, id_devolucao) );CREATE TRIGGER IF NOT EXISTS trg_tbconexoes_pix_excluida AFTER DELETE ON tbconexoes_pix BEGIN DELETE FROM tbconexoes_pix_chaves WHERE id_conexao = old.id_conexao; END;CREATE TRIGGER IF NOT EXISTS trg_tbfaturas_documento_excluida AFTER DELETE ON tbfaturas BEGIN DELETE FROM tbfaturas_documento WHERE id_fatura = old.id_fatura; END;"

linhas="INSERT INTO tbchaves (chave, tipo, nome, descricao, cidade) VALUES ('maria@exemplo.com.br', 'EMAIL', 'Maria Conceição', 'Loja', 'São Paulo');
INSERT INTO tbfaturas (id_chave, nome_cliente, descricao_fatura, identificador, data_emissao, data_vencimento, status, valor) VALUES (1, 'João Araújo', 'Aula de violão', 'AULA01', '2026-03-01 00:00:00', '2026-03-10 00:00:00', 0, 150.5);
INSERT INTO tbfaturas (id_chave, nome_cliente, descricao_fatura, identificador, data_emissao, data_vencimento, status, valor) VALUES (1, 'Ana Lúcia', 'Conserto', 'CONS02', '2026-03-02 00:00:00', '2026-03-12 00:00:00', 1, 89.9);"

gerar() {
    arquivo=$1
    shift
    rm -f "$arquivo"
    # The program creates its file in UTF-16, as its releases did.
    printf '%s\n' "PRAGMA page_size = 1024;" "PRAGMA encoding = 'UTF-16le';" "$@" "$linhas" | sqlite3 "$arquivo"
}

gerar 1-tabelas.db "$chaves" "$faturas"
gerar 2-indice.db "$chaves" "$faturas" "$indice"
gerar 3-extrato.db "$chaves" "$faturas" "$indice" "$extrato"
# A release with payment days whose user never confirmed a statement.
gerar 4-pagamentos.db "$chaves" "$faturas" "$indice" "$pagamentos"
gerar 5-recorrencia.db "$chaves" "$faturas" "$indice" "$extrato" "$pagamentos" "$recorrencia"
gerar 6-apipix.db "$chaves" "$faturas" "$indice" "$extrato" "$pagamentos" "$recorrencia" "$apipix"
