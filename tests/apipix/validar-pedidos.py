#!/usr/bin/env python3
"""validar-pedidos.py <openapi.yaml> <pedidos.jsonl>: checks every request the client sent to the
mock provider against the API's own document: the path and method exist, path and query
parameters match their schemas, and a JSON body matches the operation's request schema.
Patterns are matched whole; the document's "/^...$/" patterns (a JavaScript literal) are read
as the expression between the slashes."""
import json, re, sys, urllib.parse
import yaml
import jsonschema

api = yaml.safe_load(open(sys.argv[1], encoding="utf-8"))


def resolver(no):
    while isinstance(no, dict) and "$ref" in no:
        alvo = api
        for parte in no["$ref"].lstrip("#/").split("/"):
            alvo = alvo[parte]
        no = alvo
    return no


def padrao(p):
    if len(p) > 2 and p.startswith("/") and p.endswith("/"):
        p = p[1:-1]
    if not p.startswith("^"):
        p = "^(?:" + p + ")"
    if not p.endswith("$"):
        p += "$"
    return p


def limpar(no):
    """A copy of the schema with $refs inlined, patterns anchored and OpenAPI's own words
    dropped, so the JSON Schema validator reads it strictly."""
    no = resolver(no)
    if isinstance(no, dict):
        r = {}
        for k, v in no.items():
            if k in ("example", "examples", "nullable", "format", "maximum", "minimum") and not isinstance(v, dict):
                if k not in ("maximum", "minimum") or no.get("type") in ("integer", "number"):
                    if k in ("maximum", "minimum"):
                        r[k] = v
                continue
            if k == "pattern" and isinstance(v, str):
                r[k] = padrao(v)
            elif k == "properties":
                r[k] = {n: limpar(s) for n, s in v.items()}
            else:
                r[k] = limpar(v)
        return r
    if isinstance(no, list):
        return [limpar(x) for x in no]
    return no


def operacao(metodo, caminho):
    for modelo, item in api["paths"].items():
        nomes = re.findall(r"{([^}]+)}", modelo)
        er = "^" + re.sub(r"{[^}]+}", "([^/]+)", modelo) + "$"
        m = re.match(er, caminho)
        if m and metodo.lower() in item:
            params = list(item.get("parameters", [])) + list(item[metodo.lower()].get("parameters", []))
            return item[metodo.lower()], dict(zip(nomes, m.groups())), [resolver(p) for p in params]
    return None, None, None


erros = []
n = 0
for linha in open(sys.argv[2], encoding="utf-8"):
    if not linha.strip():
        continue
    n += 1
    p = json.loads(linha)
    caminho = p["caminho"]
    if caminho.startswith("/api/v2"):
        caminho = caminho[len("/api/v2"):]
    op, valores, params = operacao(p["metodo"], caminho)
    rotulo = f'{p["metodo"]} {caminho}'
    if op is None:
        erros.append(f"{rotulo}: não existe na API")
        continue
    consulta = dict(urllib.parse.parse_qsl(p["consulta"]))
    for par in params:
        nome, onde = par["name"], par["in"]
        valor = valores.get(nome) if onde == "path" else consulta.get(nome) if onde == "query" else None
        if valor is None:
            if par.get("required"):
                erros.append(f"{rotulo}: falta o parâmetro {nome}")
            continue
        esquema = limpar(par.get("schema", {}))
        if esquema.get("type") in ("integer", "number") and re.fullmatch(r"-?\d+", valor):
            valor = int(valor)
        try:
            jsonschema.validate(valor, esquema)
        except jsonschema.ValidationError as e:
            erros.append(f"{rotulo}: parâmetro {nome}={valor!r}: {e.message}")
    if "requestBody" in op:
        corpo = resolver(op["requestBody"])
        esquema = corpo["content"]["application/json"]["schema"]
        if not p["tipo"].startswith("application/json"):
            erros.append(f"{rotulo}: corpo sem Content-Type application/json")
        try:
            jsonschema.validate(json.loads(p["corpo"]), limpar(esquema))
        except (ValueError, jsonschema.ValidationError) as e:
            erros.append(f"{rotulo}: corpo {p['corpo']}: {getattr(e, 'message', e)}")
for e in erros:
    print(e)
print(f"{n} pedidos conferidos, {len(erros)} fora do esquema")
sys.exit(1 if erros or n == 0 else 0)
