#pragma once

// Keys as people write them, and what the one key rule makes of each: the key tests and the
// command line's tests run the same table, so every place that takes a key agrees.
#include <QList>
#include <QString>

namespace formasdechave {

struct Forma {
    const char *nome;
    QString texto;
    QString tipoDado; // the type the person chose; empty: detected
    QString chave;    // payload form; empty: refused
    QString tipo;     // the type read; empty: refused
    QString motivo;   // a part of the refusal that names the rule broken
};

inline QList<Forma> formas() {
    using namespace Qt::StringLiterals;
    const QString cel = u"+5511987654321"_s;
    const QString tel = u"TELEFONE"_s;
    return {
        // Mobile numbers, in the forms people write them.
        {"celular com parenteses", u"(11) 98765-4321"_s, {}, cel, tel, {}},
        {"celular com +55", u"+55 11 98765-4321"_s, {}, cel, tel, {}},
        {"celular ja na forma", cel, {}, cel, tel, {}},
        {"celular com 55 sem +", u"5511987654321"_s, {}, cel, tel, {}},
        {"celular com 55 e brancos", u"55 (11) 98765.4321"_s, {}, cel, tel, {}},
        {"celular com 0055", u"0055 11 98765 4321"_s, {}, cel, tel, {}},
        {"celular com 0 de longa distancia", u"011 98765-4321"_s, {}, cel, tel, {}},
        {"celular com (0xx)", u"(011) 98765-4321"_s, {}, cel, tel, {}},
        {"celular com +55 e 0", u"+55 (011) 98765-4321"_s, {}, cel, tel, {}},
        {"celular com 55 e 0", u"55 011 98765-4321"_s, {}, cel, tel, {}},
        {"celular com brancos em volta", u" \t+5511987654321 "_s, {}, cel, tel, {}},
        {"celular do DDD 55", u"(55) 99123-4567"_s, {}, u"+5555991234567"_s, tel, {}},
        {"celular do DDD 99", u"99 98888-7777"_s, {}, u"+5599988887777"_s, tel, {}},
        {"celular com tipo escolhido", u"11 98765-4321"_s, tel, cel, tel, {}},
        // What is not a Brazilian mobile number.
        {"estrangeiro", u"+1 415 555 1234"_s, {}, {}, {}, u"outro país"_s},
        {"estrangeiro com 00", u"001 415 555 1234"_s, {}, {}, {}, u"outro país"_s},
        {"sem DDD", u"98765-4321"_s, {}, {}, {}, u"Falta o DDD"_s},
        {"sem DDD com tipo", u"98765-4321"_s, tel, {}, {}, u"Falta o DDD"_s},
        {"oito digitos sem o 9", u"(11) 8765-4321"_s, {}, {}, {}, u"8 dígitos depois do DDD"_s},
        {"fixo", u"(11) 3456-7890"_s, {}, {}, {}, u"8 dígitos depois do DDD"_s},
        {"fixo com 9 digitos sem o 9", u"(11) 33456-7890"_s, {}, {}, {}, u"não é um celular"_s},
        {"DDD que nao existe", u"(20) 98765-4321"_s, {}, {}, {}, u"DDD 20"_s},
        {"DDD 23 nao existe", u"+55 23 98765-4321"_s, {}, {}, {}, u"DDD 23"_s},
        {"digitos demais", u"+55 11 98765-43210"_s, {}, {}, {}, u"não tem os dígitos"_s},
        {"+ sem 55 que seria o pais", u"+55987654321"_s, {}, {}, {}, u"Falta o DDD"_s},
        {"letra no telefone", u"(11) 9876A-4321"_s, tel, {}, {}, u"caracteres"_s},
        // CPF and CNPJ: only with check digits that hold.
        {"cpf pontuado", u"529.982.247-25"_s, {}, u"52998224725"_s, u"CPF"_s, {}},
        {"cpf so digitos", u"52998224725"_s, {}, u"52998224725"_s, u"CPF"_s, {}},
        {"cpf pontuado errado", u"529.982.247-24"_s, {}, {}, {}, u"O CPF 529.982.247-24"_s},
        {"cpf errado so digitos", u"12345678900"_s, {}, {}, {}, u"não é um CPF válido"_s},
        {"onze digitos iguais", u"11111111111"_s, {}, {}, {}, u"não é um CPF válido"_s},
        {"cpf errado que e celular", u"11987654321"_s, {}, cel, tel, {}},
        {"celular que e cpf valido", u"11987654374"_s, {}, u"11987654374"_s, u"CPF"_s, {}},
        {"cpf valido como telefone", u"11987654374"_s, tel, u"+5511987654374"_s, tel, {}},
        {"cpf com tipo e digitos a menos", u"529.982.247-2"_s, u"CPF"_s, {}, {}, u"11 dígitos"_s},
        {"cnpj pontuado", u"11.222.333/0001-81"_s, {}, u"11222333000181"_s, u"CNPJ"_s, {}},
        {"cnpj so digitos", u"11222333000181"_s, {}, u"11222333000181"_s, u"CNPJ"_s, {}},
        {"cnpj errado so digitos", u"11222333000180"_s, {}, {}, {}, u"O CNPJ 11222333000180"_s},
        {"cnpj pontuado errado", u"11.222.333/0001-82"_s, {}, {}, {}, u"O CNPJ"_s},
        {"cnpj com tipo de cpf", u"11.222.333/0001-81"_s, u"CPF"_s, {}, {}, u"não é um CPF"_s},
        // Random keys, with or without their hyphens.
        {"aleatoria",
         u"123e4567-e89b-12d3-a456-426614174000"_s,
         {},
         u"123e4567-e89b-12d3-a456-426614174000"_s,
         u"ALEATORIA"_s,
         {}},
        {"aleatoria sem hifens",
         u"123e4567e89b12d3a456426614174000"_s,
         {},
         u"123e4567-e89b-12d3-a456-426614174000"_s,
         u"ALEATORIA"_s,
         {}},
        {"aleatoria maiuscula sem hifens",
         u" 123E4567E89B12D3A456426614174000 "_s,
         {},
         u"123e4567-e89b-12d3-a456-426614174000"_s,
         u"ALEATORIA"_s,
         {}},
        {"aleatoria curta",
         u"123e4567e89b12d3a45642661417400"_s,
         {},
         {},
         {},
         u"não é telefone, e-mail"_s},
        {"aleatoria curta com tipo",
         u"123e4567e89b12d3a45642661417400"_s,
         u"ALEATORIA"_s,
         {},
         {},
         u"chave aleatória"_s},
        // E-mail, as before.
        {"email", u" Ana@Exemplo.COM.br "_s, {}, u"ana@exemplo.com.br"_s, u"EMAIL"_s, {}},
        {"email sem dominio", u"ana@gmail"_s, {}, {}, {}, u"e-mail"_s},
        {"email com tipo de telefone", u"ana@exemplo.com"_s, tel, {}, {}, u"caracteres"_s},
        // Nothing at all, or nothing of a key.
        {"vazia", QString(), {}, {}, {}, u"Digite a chave Pix"_s},
        {"so brancos", u"   "_s, tel, {}, {}, u"Digite a chave Pix"_s},
        {"texto", u"sem-tipo"_s, {}, {}, {}, u"não é telefone, e-mail, CPF, CNPJ"_s},
    };
}

} // namespace formasdechave
