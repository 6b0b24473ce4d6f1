/*
 * Runs the talvo-cli commands: it picks one by the first argument, parses the rest, and builds,
 * draws or checks Pix codes, or exports invoices. executar looks the name up in the table from
 * comandos(), which also feeds the parser and the help texts. Each command function passes through
 * lerOpcoes first, then checks its own arguments, and only then does the work. They share the
 * caller's Terminal: results go to saida, errors and warnings to erros, and the exit code is the
 * return value. Typed data becomes a payload in montarPayload, the common step of payload, qr and
 * lote.
 */
#include "cli/ComandosCli.h"

#include "cli/LoteCsv.h"
#include "cli/QRSaida.h"
#include "db/Connection.h"
#include "invoices/ExportarFaturas.h"
#include "pix/LeitorBRCode.h"
#include "pix/MontarPayload.h"
#include "pix/RegraChave.h"
#include "pix/ValorDigitado.h"
#include "pix/VerificarPayload.h"
#include "pix/classCamposPix.h"
#include "pix/classPayload.h"
#include "platform/AppData.h"
#include "platform/Arquivos.h"
#include "qrdecode/AbrirImagem.h"
#include "qrdecode/LerQR.h"

#include "TalvoVersao.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

const QString kPrograma = u"talvo-cli"_s;

// The QR window's messages, so that the same mistake reads the same everywhere.
const QString kSemIdentificador =
    u"O QR Pix vai ser gerado, mas note que você não definiu um identificador para ele. Alguns "
    u"bancos exigem o preenchimento completo dos dados e poderá falhar ao usar este QR Pix"_s;

// ---- Command-line parsing and help ----

struct Opcao {
    // Aliases of one option, without dashes. Qt treats them as equal, so the code may ask for any
    // one of them; a one-letter name is shown with "-" and a longer one with "--".
    QStringList nomes;
    QString descricao;
    QString valor; // name of the value; empty for a switch
};

// One row of the command table. The same row drives the parser and both help texts, so an option
// added here is accepted and documented at once.
struct Comando {
    QString nome;
    QString resumo;
    QString argumentos; // positional part of the usage line
    QList<Opcao> opcoes;
    QString notas;
};

// Kept out of the table's option lists; analisar and ajudaDoComando each append it, so every
// command accepts it and shows it last.
const Opcao kAjuda{{u"h"_s, u"help"_s, u"ajuda"_s}, u"Mostra esta ajuda."_s, {}};

// Shared by payload and qr, so both take the same data. The names must stay equal to the ones
// lerPedido asks the parser for.
QList<Opcao> opcoesDoPix() {
    return {
        {{u"chave"_s},
         u"A chave Pix: celular do Brasil com DDD, e-mail, CPF, CNPJ ou chave aleatória. Pode "
         u"vir com pontuação; o tipo é detectado e a chave vai para o código na forma que os "
         u"bancos procuram (o celular como +55, DDD e 9 dígitos). CPF e CNPJ só com dígitos "
         u"verificadores certos. Um celular cujos algarismos também formam um CPF válido é lido "
         u"como CPF: escreva-o com +55 ou com o DDD entre parênteses."_s,
         u"chave"_s},
        {{u"nome"_s},
         u"O nome do recebedor (até 25 letras sem acento vão para o código)."_s,
         u"nome"_s},
        {{u"cidade"_s},
         u"A cidade do recebedor (até 15 letras sem acento vão para o código)."_s,
         u"cidade"_s},
        {{u"valor"_s},
         u"O valor em reais, na forma brasileira: 10,50 ou 1.234,56. Sem valor (ou 0), quem "
         u"paga digita o valor."_s,
         u"valor"_s},
        {{u"id"_s},
         u"O identificador que aparece no extrato: só letras e algarismos (o resto é removido), "
         u"até 25."_s,
         u"identificador"_s},
    };
}

QList<Opcao> opcoesDeFaturas() {
    QList<Opcao> o{{{u"csv"_s},
                    u"Escreve a lista em CSV, como as planilhas brasileiras abrem: UTF-8 com BOM, "
                    u"ponto e vírgula entre os campos, vírgula decimal e datas dd/mm/aaaa."_s,
                    {}}};
    // Where .xlsx cannot be written the option is not declared at all: the help leaves it out and
    // typing --xlsx is refused as an unknown option.
    if (TExportarFaturas::XlsxDisponivel())
        o << Opcao{
            {u"xlsx"_s}, u"Grava a lista como planilha do Excel (.xlsx); pede --saida."_s, {}};
    o << Opcao{{u"saida"_s, u"o"_s},
               u"Grava neste arquivo, por inteiro ou nada, em vez de escrever na saída."_s,
               u"arquivo"_s};
    return o;
}

// Builds the whole table anew on each call. The order here is the order of the general help, and
// each nome must have its branch in executar.
QList<Comando> comandos() {
    QList<Opcao> qr = opcoesDoPix();
    qr << Opcao{{u"saida"_s, u"o"_s},
                u"Grava a imagem neste arquivo; o formato vem da extensão: .png, .jpg, .bmp "
                u"(8 pixels por módulo) ou .svg (desenho vetorial)."_s,
                u"arquivo"_s}
       << Opcao{{u"terminal"_s, u"t"_s},
                u"Desenha o QR Code no terminal, com meios-blocos (preto sobre branco num "
                u"terminal; num arquivo ou numa canalização, sem cores, o bloco é o módulo "
                u"escuro)."_s,
                {}};
    return {
        {u"payload"_s, u"Monta o código Pix \"copia e cola\" e o escreve na saída."_s, QString(),
         opcoesDoPix(),
         u"--chave, --nome e --cidade são obrigatórias. Uma chave, um valor ou um código que "
         u"os bancos recusam são recusados, com a explicação."_s},
        {u"qr"_s,
         u"Desenha o QR Code do código Pix num arquivo (PNG, JPEG, BMP ou SVG) ou no terminal."_s,
         QString(), qr,
         u"--chave, --nome e --cidade são obrigatórias, e --saida ou --terminal (ou os dois)."_s},
        {u"ler"_s,
         u"Lê e confere um código Pix, dado como texto ou numa imagem com QR Codes."_s,
         u"<texto|imagem|->"_s,
         {{{u"json"_s}, u"Escreve o resultado em JSON."_s, {}}},
         u"O argumento é o texto \"copia e cola\", o arquivo de uma imagem (PNG, JPEG, BMP...) "
         u"ou \"-\" para ler o texto da entrada padrão. Numa imagem, cada QR Code encontrado é "
         u"lido e conferido. Sai com 0 quando todos os códigos são válidos, 1 quando algum é "
         u"inválido ou nenhum foi encontrado."_s},
        {u"lote"_s,
         u"Gera uma imagem de QR Code para cada linha de uma planilha CSV."_s,
         u"<clientes.csv>"_s,
         {{{u"pasta"_s, u"p"_s},
           u"A pasta onde as imagens são gravadas (criada se faltar)."_s,
           u"pasta"_s},
          {{u"formato"_s, u"f"_s},
           u"O formato das imagens: png (o padrão), jpg, bmp ou svg."_s,
           u"formato"_s}},
         u"O CSV tem o cabeçalho chave,nome,cidade,valor,id (valor e id podem faltar), "
         u"separado por vírgulas ou ponto e vírgula, em UTF-8 (com ou sem BOM). Cada imagem se "
         u"chama <identificador>_<linha>.<formato>, e payloads.csv, na mesma pasta, traz o "
         u"código de cada linha. Uma linha com problema é informada com o seu número e "
         u"ignorada; as outras seguem. Sai com 1 quando alguma linha foi ignorada."_s},
        {u"faturas"_s, u"Escreve a lista de faturas numa planilha (CSV ou Excel)."_s, QString(),
         opcoesDeFaturas(),
         u"As faturas vêm da mais nova para a mais antiga, com as colunas da janela Faturas. O "
         u"banco é o talvo.db da pasta de dados do programa (ou da pasta em TALVO_DATA_DIR); "
         u"ele só é lido. Um texto que uma planilha tomaria por fórmula (começando com =, +, - "
         u"ou @) vai com um apóstrofo na frente."_s},
    };
}

// Wraps at spaces so that no line passes `largura`, counting `recuo` columns already taken. The
// first line gets no indent, because the caller has already written up to that column; the
// following ones get `recuo` spaces. With 26 and 96, each line holds up to 70 characters. A single
// word longer than that stays whole, and runs of spaces shrink to one.
QString quebrar(const QString &texto, int recuo, int largura) {
    QString saida;
    QString linha;
    const QStringList palavras = texto.split(u' ', Qt::SkipEmptyParts);
    for (const QString &p : palavras) {
        // The 1 is the space that would join the word to the line. An empty line never breaks,
        // which keeps an overlong word from producing blank lines.
        if (!linha.isEmpty() && recuo + linha.size() + 1 + p.size() > largura) {
            saida += linha + u'\n' + QString(recuo, u' ');
            linha.clear();
        }
        linha += (linha.isEmpty() ? QString() : u" "_s) + p;
    }
    return saida + linha;
}

// Gives the left column of the help: the names saida and o with the value arquivo become "-o,
// --saida <arquivo>".
QString nomesDaOpcao(const Opcao &o) {
    // Short names first, as help texts usually show them.
    QStringList partes;
    for (const QString &n : o.nomes) {
        if (n.size() == 1)
            partes << u"-"_s + n;
    }
    for (const QString &n : o.nomes) {
        if (n.size() > 1)
            partes << u"--"_s + n;
    }
    QString s = partes.join(u", "_s);
    if (!o.valor.isEmpty())
        s += u" <"_s + o.valor + u'>';
    return s;
}

QString listaDeOpcoes(const QList<Opcao> &opcoes) {
    constexpr int kColuna = 26;
    QString s;
    for (const Opcao &o : opcoes) {
        QString nomes = u"  "_s + nomesDaOpcao(o);
        // At least two spaces must remain before the description. "  -v, --version, --versao" has
        // 25 characters, and 25 + 2 passes 26, so its description starts on the next line, at the
        // same column; "  -h, --help, --ajuda" has 21 and is padded instead.
        if (nomes.size() + 2 > kColuna)
            nomes += u'\n' + QString(kColuna, u' ');
        else
            nomes = nomes.leftJustified(kColuna, u' ');
        s += nomes + quebrar(o.descricao, kColuna, 96) + u'\n';
    }
    return s;
}

// Shared by the general help and the help of each command. The meanings must follow kCerto,
// kRecusado and kUso as the commands return them.
const QString kCodigosDeSaida =
    u"Códigos de saída: 0 deu certo; 1 dados recusados (código inválido, chave ou valor que os "
    u"bancos recusam, linhas do lote ignoradas); 2 erro de uso (comando ou opção errados, "
    u"arquivo que não se pode abrir)."_s;

QString ajudaGeral() {
    QString s = u"talvo-cli: monta, desenha e confere códigos Pix (copia e cola e QR Code).\n\n"
                u"Uso: talvo-cli <comando> [opções]\n\nComandos:\n"_s;
    // Two spaces plus a name padded to 10 make the 12 columns given to quebrar. A command name of
    // 10 letters or more would touch its summary and shift the wrapping.
    for (const Comando &c : comandos())
        s += u"  "_s + c.nome.leftJustified(10, u' ') + quebrar(c.resumo, 12, 96) + u'\n';
    s += u"\nOpções gerais:\n"_s;
    s += listaDeOpcoes(
        {{{u"h"_s, u"help"_s, u"ajuda"_s},
          u"Mostra esta ajuda; \"talvo-cli <comando> --help\" mostra a de cada comando."_s,
          {}},
         {{u"v"_s, u"version"_s, u"versao"_s}, u"Mostra a versão do programa."_s, {}}});
    s += u"\nExemplos:\n"
         u"  talvo-cli payload --chave \"(11) 98765-4321\" --nome \"Ana Souza\" --cidade \"São "
         u"Paulo\" --valor 25,90 --id PEDIDO123\n"
         u"  talvo-cli qr --chave ana@exemplo.com --nome Ana --cidade Recife --saida pix.png\n"
         u"  talvo-cli ler pix.png\n"
         u"  talvo-cli lote clientes.csv --pasta qrcodes\n"
         u"  talvo-cli faturas --csv --saida faturas.csv\n\n"_s;
    s += quebrar(kCodigosDeSaida, 0, 96) + u'\n';
    return s;
}

QString ajudaDoComando(const Comando &c) {
    // The two-argument arg() fills both "%1" places in one pass, so a percent mark inside the
    // summary is not replaced again.
    QString s = u"talvo-cli %1: %2\n\nUso: talvo-cli %1 [opções]"_s.arg(c.nome, c.resumo);
    if (!c.argumentos.isEmpty())
        s += u' ' + c.argumentos;
    // The option list is copied before the help option is appended, since `c` belongs to the table
    // and is const.
    s += u"\n\nOpções:\n"_s + listaDeOpcoes(QList<Opcao>(c.opcoes) << kAjuda);
    if (!c.notas.isEmpty())
        s += u'\n' + quebrar(c.notas, 0, 96) + u'\n';
    s += u'\n' + quebrar(kCodigosDeSaida, 0, 96) + u'\n';
    return s;
}

// The parser of one command, or an error message (in Portuguese) in `erro`.
struct Analise {
    // QCommandLineParser cannot be copied, so an Analise is created by the command and filled by
    // reference instead of being returned.
    QCommandLineParser parser;
    QString erro;
    bool ajuda = false;
};

// Turns the table row into Qt options and parses `resto`. It leaves either an error message in
// a.erro or a parser ready to be queried; printing and exit codes are left to lerOpcoes.
void analisar(const Comando &c, const QStringList &resto, Analise &a) {
    QList<QCommandLineOption> opcoes;
    QList<Opcao> todas = c.opcoes;
    todas << kAjuda;
    for (const Opcao &o : todas) {
        QCommandLineOption q(o.nomes, o.descricao);
        if (!o.valor.isEmpty())
            q.setValueName(o.valor);
        opcoes << q;
    }
    a.parser.addOptions(opcoes);
    // Qt uses this declaration for its own help text, which is not shown here. It does not limit
    // how many arguments are accepted, so each command counts its own.
    a.parser.addPositionalArgument(u"argumentos"_s, QString());
    // parse() skips the first item as the program name, hence kPrograma in front; without it the
    // first real option would be lost. Unlike process(), parse() returns on an error or a help
    // request instead of ending the program.
    if (!a.parser.parse(QStringList{kPrograma} + resto)) {
        // An empty list means the failure was of another kind, such as an option without its
        // value, and then Qt's own text is used.
        const QStringList desconhecidas = a.parser.unknownOptionNames();
        if (!desconhecidas.isEmpty())
            a.erro = u"Opção desconhecida para \"%1\": %2"_s.arg(
                c.nome, desconhecidas.first().size() == 1 ? u"-"_s + desconhecidas.first()
                                                          : u"--"_s + desconhecidas.first());
        else
            a.erro = a.parser.errorText();
        return;
    }
    // Also true for -h and --ajuda, since they are aliases of the same option.
    a.ajuda = a.parser.isSet(u"help"_s);
}

// Prints the message and a pointer to the right help, and returns kUso so that a caller can report
// and leave in one statement. With an empty `comando` the pointer is to the general help.
int erroDeUso(Terminal &t, const QString &mensagem, const QString &comando) {
    t.erros << kPrograma << u": "_s << mensagem << u'\n';
    t.erros << u"Veja \"talvo-cli "_s << (comando.isEmpty() ? QString() : comando + u' ')
            << u"--help\"."_s << Qt::endl;
    return kUso;
}

// ---- payload and qr ----

bool lerPedido(const Analise &a, const QString &comando, Terminal &t, PedidoPix &pedido,
               int &codigo) {
    // These commands take no loose arguments. One usually comes from a value with spaces left
    // unquoted: --nome Ana Souza leaves "Souza" over, and going on would put a wrong name in the
    // code.
    if (!a.parser.positionalArguments().isEmpty()) {
        codigo = erroDeUso(t,
                           u"Argumento a mais: \"%1\". Os dados vão em opções, como --chave."_s.arg(
                               a.parser.positionalArguments().first()),
                           comando);
        return false;
    }
    // Only the presence of the option is tested. An empty value, as in --chave "", passes here and
    // is judged later by montarPayload.
    for (const QString &obrigatoria : {u"chave"_s, u"nome"_s, u"cidade"_s}) {
        if (!a.parser.isSet(obrigatoria)) {
            codigo = erroDeUso(t, u"Falta a opção --%1."_s.arg(obrigatoria), comando);
            return false;
        }
    }
    pedido.chave = a.parser.value(u"chave"_s);
    pedido.nome = a.parser.value(u"nome"_s);
    pedido.cidade = a.parser.value(u"cidade"_s);
    // valor and id are optional: value() gives an empty string for an option that was not typed,
    // which montarPayload takes as no amount and no identifier.
    pedido.valor = a.parser.value(u"valor"_s);
    pedido.id = a.parser.value(u"id"_s);
    return true;
}

// Builds the payload or says why not; warns, as the QR window does, of a missing identifier.
bool payloadDoPedido(const PedidoPix &pedido, Terminal &t, PayloadPix &r) {
    // A message in r.erro means refusal, and the payload must not be used. The warnings come only
    // after that test and do not change the result. They go to erros, so a script that reads saida
    // still receives the bare code.
    r = montarPayload(pedido);
    if (!r.erro.isEmpty()) {
        t.erros << kPrograma << u": "_s << r.erro << Qt::endl;
        return false;
    }
    // An identifier made only of spaces counts as missing.
    if (pedido.id.trimmed().isEmpty())
        t.erros << u"Aviso: "_s << kSemIdentificador << Qt::endl;
    const QString avisoNome = AvisoNomeBeneficiario(pedido.nome);
    if (!avisoNome.isEmpty())
        t.erros << u"Aviso: "_s << avisoNome << Qt::endl;
    const QString avisoCorte = AvisoNomeCortado(pedido.nome);
    if (!avisoCorte.isEmpty())
        t.erros << u"Aviso: "_s << avisoCorte << Qt::endl;
    const QString avisoCidade = AvisoCidadeCortada(pedido.cidade);
    if (!avisoCidade.isEmpty())
        t.erros << u"Aviso: "_s << avisoCidade << Qt::endl;
    return true;
}

// Reads a command's options: the exit code when the command ends there (a usage error, or its
// help shown), nothing when it goes on.
std::optional<int> lerOpcoes(const Comando &c, const QStringList &resto, Terminal &t, Analise &a) {
    // A parsing error wins over the help: with an unknown option beside --help, the error is
    // shown. The help in turn comes before any check of required options, so "payload --help"
    // works alone.
    analisar(c, resto, a);
    if (!a.erro.isEmpty())
        return erroDeUso(t, a.erro, c.nome);
    if (a.ajuda) {
        t.saida << ajudaDoComando(c) << Qt::flush;
        return kCerto;
    }
    return std::nullopt;
}

// Prints the payload alone on saida. Missing or extra arguments end with the usage code from
// lerPedido, while data that cannot become a payload ends with kRecusado.
int comandoPayload(const Comando &c, const QStringList &resto, Terminal &t) {
    Analise a;
    if (const std::optional<int> fim = lerOpcoes(c, resto, t, a))
        return *fim;
    PedidoPix pedido;
    int codigo = kCerto;
    if (!lerPedido(a, c.nome, t, pedido, codigo))
        return codigo;
    PayloadPix r;
    if (!payloadDoPedido(pedido, t, r))
        return kRecusado;
    t.saida << r.payload << Qt::endl;
    return kCerto;
}

int comandoQR(const Comando &c, const QStringList &resto, Terminal &t) {
    Analise a;
    if (const std::optional<int> fim = lerOpcoes(c, resto, t, a))
        return *fim;
    // The destination and its format are checked before the Pix data, so a call with nowhere to
    // draw ends before any payload is built. An empty --saida counts as not given.
    const QString arquivo = a.parser.value(u"saida"_s);
    const bool terminal = a.parser.isSet(u"terminal"_s);
    if (arquivo.isEmpty() && !terminal)
        return erroDeUso(t, u"Diga onde pôr o QR Code: --saida <arquivo> ou --terminal."_s, c.nome);
    if (!arquivo.isEmpty()) {
        // suffix() is what follows the last dot, so "pix.final.png" is judged by "png" and a name
        // without a dot by an empty string.
        if (!formatoQRSuportado(QFileInfo(arquivo).suffix()))
            return erroDeUso(
                t, u"Formato não suportado: \"%1\". Use .png, .jpg, .bmp ou .svg."_s.arg(arquivo),
                c.nome);
    }
    PedidoPix pedido;
    int codigo = kCerto;
    if (!lerPedido(a, c.nome, t, pedido, codigo))
        return codigo;
    PayloadPix r;
    if (!payloadDoPedido(pedido, t, r))
        return kRecusado;
    if (!arquivo.isEmpty()) {
        // gravarQR answers with an empty string when it worked. On failure the command stops here,
        // and neither the terminal drawing nor the payload is printed.
        const QString erro = gravarQR(r.payload, arquivo);
        if (!erro.isEmpty()) {
            t.erros << kPrograma << u": "_s << erro << Qt::endl;
            return kUso;
        }
    }
    // saidaEhTerminal lets the drawing differ between a screen and a file or pipe, as the option's
    // help describes.
    if (terminal)
        t.saida << terminalQR(modulosQR(r.payload), t.saidaEhTerminal);
    // The payload is written in both modes, after the drawing if there is one, so the last line of
    // the output is the code itself.
    t.saida << r.payload << Qt::endl;
    return kCerto;
}

// ---- ler ----

QString textoGravidade(pix::Gravidade g) {
    // Whatever is not Erro reads as "aviso". These words are part of the JSON output, so programs
    // that read it depend on them.
    return g == pix::Gravidade::Erro ? u"erro"_s : u"aviso"_s;
}

// Walks the objects recursively, keeping their order and nesting. The key "filhos" is present only
// when an object has children, so a reader of the JSON must accept its absence.
QJsonArray objetosJson(const QList<pix::ObjetoBRCode> &objetos) {
    QJsonArray a;
    for (const pix::ObjetoBRCode &o : objetos) {
        QJsonObject j{{u"id"_s, o.id},
                      {u"posicao"_s, o.posicao},
                      {u"tamanho"_s, o.tamanho},
                      {u"valor"_s, o.valor}};
        if (!o.filhos.isEmpty())
            j.insert(u"filhos"_s, objetosJson(o.filhos));
        a.append(j);
    }
    return a;
}

// Unlike the text report, the JSON keeps empty fields, does not cut the text and gives positions
// as the reader holds them, counted from 0. A problem shown as "posição 5" in the text is 4 here.
QJsonObject leituraJson(const pix::LeituraBRCode &l) {
    QJsonArray problemas;
    for (const pix::ProblemaBRCode &p : l.problemas)
        problemas.append(QJsonObject{{u"gravidade"_s, textoGravidade(p.gravidade)},
                                     {u"objeto"_s, p.objeto},
                                     {u"posicao"_s, p.posicao},
                                     {u"mensagem"_s, p.mensagem}});
    const QJsonObject campos{{u"versao"_s, l.versao},
                             {u"metodoIniciacao"_s, l.metodoIniciacao},
                             {u"gui"_s, l.gui},
                             {u"chave"_s, l.chave},
                             {u"tipoChave"_s, l.tipoChave},
                             {u"infoAdicional"_s, l.infoAdicional},
                             {u"url"_s, l.url},
                             {u"ispbSaque"_s, l.ispbSaque},
                             {u"categoria"_s, l.categoria},
                             {u"moeda"_s, l.moeda},
                             {u"valor"_s, l.valor},
                             {u"pais"_s, l.pais},
                             {u"nome"_s, l.nome},
                             {u"cidade"_s, l.cidade},
                             {u"identificador"_s, l.identificador},
                             {u"versaoBRCode"_s, l.versaoBRCode},
                             {u"crcEncontrado"_s, l.crcEncontrado},
                             {u"crcEsperado"_s, l.crcEsperado},
                             {u"dinamico"_s, l.dinamico},
                             {u"urlRecorrencia"_s, l.urlRecorrencia},
                             {u"automatico"_s, l.automatico}};
    return QJsonObject{{u"texto"_s, l.texto},
                       {u"valido"_s, l.valido()},
                       {u"temAvisos"_s, l.temAvisos()},
                       {u"campos"_s, campos},
                       {u"objetos"_s, objetosJson(l.objetos)},
                       {u"problemas"_s, problemas}};
}

QString valorLegivel(const QString &valor) {
    bool ok = false;
    const double v = valor.toDouble(&ok);
    if (!ok)
        return valor;
    return pix::formatarReais(v);
}

// The code as the reading echoes it: a BR Code is at most 512 characters, so anything much
// longer is cut where a person can still read the line, and says how long it was.
QString ecoDoCodigo(const QString &texto) {
    constexpr qsizetype kEco = 600;
    if (texto.size() <= kEco)
        return texto;
    // A text of 4296 characters shows its first 600 and then its full length, written "4.296" with
    // the Brazilian thousands separator. Only the echo is cut: the reading was done on the whole
    // text.
    return texto.left(kEco) +
           u"… (cortado: o texto tem %1 caracteres)"_s.arg(
               QLocale(QLocale::Portuguese, QLocale::Brazil).toString(texto.size()));
}

void escreverLeitura(QTextStream &s, const pix::LeituraBRCode &l) {
    s << u"Código: "_s << ecoDoCodigo(l.texto) << u'\n';
    s << u"Situação: "_s
      << (!l.valido() ? u"inválido"_s : (l.temAvisos() ? u"válido, com avisos"_s : u"válido"_s))
      << u'\n';
    // Fields without a value leave no line, so the calls below need no test of their own.
    auto campo = [&s](const QString &rotulo, const QString &valor) {
        if (!valor.isEmpty())
            s << rotulo << u": "_s << valor << u'\n';
    };
    // Whether the code names a receiving account or a recurring payment at all. Without this,
    // random text would be reported as "estático" with an amount "a digitar por quem paga",
    // because its key and value are both empty.
    const bool temConta = !l.chave.isEmpty() || !l.url.isEmpty() || l.automatico;
    // Tested before the static or dynamic split, since an automatic code can also be dynamic, when
    // it carries an immediate charge.
    if (l.automatico)
        campo(u"Tipo"_s, l.dinamico
                             ? u"Pix Automático (pagamento recorrente, com cobrança imediata)"_s
                             : u"Pix Automático (pagamento recorrente)"_s);
    else if (temConta)
        campo(u"Tipo"_s, l.dinamico ? u"dinâmico"_s : u"estático"_s);
    campo(u"Chave Pix"_s, l.chave.isEmpty() || l.tipoChave.isEmpty()
                              ? l.chave
                              : l.chave + u" ("_s + l.tipoChave + u')');
    campo(u"URL"_s, l.url);
    campo(u"URL da recorrência"_s, l.urlRecorrencia);
    campo(u"Nome"_s, l.nome);
    campo(u"Cidade"_s, l.cidade);
    // A missing amount is reported only when temConta holds; otherwise valorLegivel returns the
    // empty value and the line is left out.
    campo(u"Valor"_s,
          l.valor.isEmpty() && temConta ? u"a digitar por quem paga"_s : valorLegivel(l.valor));
    campo(u"Identificador"_s, l.identificador);
    campo(u"Informação adicional"_s, l.infoAdicional);
    campo(u"Saque/Troco"_s,
          l.ispbSaque.isEmpty() ? QString() : u"pelo participante ISPB "_s + l.ispbSaque);
    campo(u"Versão do BR Code"_s, l.versaoBRCode);
    // Problems of both gravities are listed in the order of the reading, also for a valid code,
    // which can still carry warnings.
    if (!l.problemas.isEmpty()) {
        s << u"Problemas:\n"_s;
        for (const pix::ProblemaBRCode &p : l.problemas) {
            s << u"  "_s << (p.gravidade == pix::Gravidade::Erro ? u"Erro"_s : u"Aviso"_s);
            if (!p.objeto.isEmpty())
                s << u" no objeto "_s << p.objeto;
            // Counted from 1, as the reader window shows it.
            if (p.posicao >= 0)
                s << u" (posição "_s << p.posicao + 1 << u')';
            s << u": "_s << p.mensagem << u'\n';
        }
    }
}

// Goes by the extension alone, in any letter case. comandoLer asks only after finding that no such
// file exists, so that a mistyped "pixx.png" is reported as a missing file instead of being
// checked as a Pix code.
bool pareceImagem(const QString &argumento) {
    static const QStringList extensoes = {u"png"_s, u"jpg"_s,  u"jpeg"_s, u"bmp"_s,
                                          u"gif"_s, u"webp"_s, u"tif"_s,  u"tiff"_s};
    return extensoes.contains(QFileInfo(argumento).suffix().toLower());
}

// Collects one or more texts from a single source, reads each with lerBRCode and reports them
// together. The argument is tried as "-", then as an existing file, then as the name of an absent
// image, and is otherwise the code itself; the order matters, since text is the fallback for
// anything.
int comandoLer(const Comando &c, const QStringList &resto, Terminal &t) {
    Analise a;
    if (const std::optional<int> fim = lerOpcoes(c, resto, t, a))
        return *fim;
    const QStringList args = a.parser.positionalArguments();
    if (args.size() != 1)
        return erroDeUso(t,
                         args.isEmpty()
                             ? u"Falta o código Pix ou o arquivo da imagem."_s
                             : u"Leia um código por vez: há %1 argumentos."_s.arg(args.size()),
                         c.nome);
    const QString &arg = args.first();
    const bool json = a.parser.isSet(u"json"_s);

    QStringList textos;
    QString origem;
    // Qt hands a lone "-" over as a positional argument, not as an option, so it arrives here.
    if (arg == u"-"_s) {
        if (t.entrada == nullptr)
            return erroDeUso(t, u"Não há entrada padrão para ler."_s, c.nome);
        // The whole input is one code, including any line end that closes it; nothing is trimmed
        // at this point.
        textos << t.entrada->readAll();
        origem = u"entrada"_s;
    } else if (QFileInfo(arg).isFile()) {
        QString motivo;
        const QImage imagem = qrdecode::abrirImagem(arg, motivo);
        if (imagem.isNull()) {
            t.erros << kPrograma << u": "_s
                    << u"Não foi possível abrir a imagem \"%1\": %2"_s.arg(arg, motivo) << Qt::endl;
            return kUso;
        }
        // One image can hold several codes or none, so the list replaces textos and may stay
        // empty.
        textos = qrdecode::lerCodigosQR(imagem);
        origem = u"imagem"_s;
    } else if (pareceImagem(arg)) {
        t.erros << kPrograma << u": "_s << u"Arquivo não encontrado: \"%1\"."_s.arg(arg)
                << Qt::endl;
        return kUso;
    } else {
        textos << arg;
        origem = u"texto"_s;
    }

    QList<pix::LeituraBRCode> leituras;
    // Starts false when there is nothing to read, so an image without a QR Code ends with
    // kRecusado. After that, one invalid code is enough to turn it false, and the remaining ones
    // are still read and reported.
    bool todosValidos = !textos.isEmpty();
    for (const QString &texto : textos) {
        leituras << pix::lerBRCode(texto);
        todosValidos = todosValidos && leituras.last().valido();
    }

    // Chosen before the test for an empty list: with --json, an image without codes still yields a
    // full document, with "codigos" empty and "valido" false.
    if (json) {
        QJsonArray codigos;
        for (const pix::LeituraBRCode &l : leituras)
            codigos.append(leituraJson(l));
        const QJsonObject raiz{{u"origem"_s, origem},
                               {u"arquivo"_s, origem == u"imagem"_s ? arg : QString()},
                               {u"valido"_s, todosValidos},
                               {u"codigos"_s, codigos}};
        t.saida << QString::fromUtf8(QJsonDocument(raiz).toJson(QJsonDocument::Indented))
                << Qt::flush;
    } else if (leituras.isEmpty()) {
        t.saida << u"Nenhum QR Code foi encontrado na imagem \"%1\"."_s.arg(arg) << Qt::endl;
    } else {
        // The count is filled in before the file name, so a "%2" inside the name is not taken for
        // a place to fill.
        if (origem == u"imagem"_s)
            t.saida
                << (leituras.size() == 1
                        ? u"1 QR Code encontrado em \"%1\".\n"_s.arg(arg)
                        : u"%1 QR Codes encontrados em \"%2\".\n"_s.arg(leituras.size()).arg(arg));
        for (qsizetype i = 0; i < leituras.size(); ++i) {
            // With several codes each report gets its number; a single code from an image gets
            // just a blank line after the count.
            if (leituras.size() > 1)
                t.saida << u"\nQR Code %1 de %2\n"_s.arg(i + 1).arg(leituras.size());
            else if (origem == u"imagem"_s)
                t.saida << u'\n';
            escreverLeitura(t.saida, leituras[i]);
        }
        t.saida << Qt::flush;
    }
    return todosValidos ? kCerto : kRecusado;
}

// ---- lote ----

class Progresso {
public:
    // Holds a reference to the Terminal, which must outlive it. `total` counts every step,
    // including the rows that will be skipped, so that the last step reaches 100%.
    Progresso(Terminal &t, int total) : m_t(t), m_total(total) {}

    // Redraws one line in place by returning to its start with a carriage return. When erros is
    // not a terminal it does nothing, so a log file is not filled with progress lines.
    void mostrar(int feitas) {
        if (!m_t.errosEhTerminal)
            return;
        // Whole-number division: 1 of 3 shows 33% and 3 of 3 shows 100%. A total of 0 is given as
        // 100 to avoid dividing by zero.
        const QString linha =
            u"Gerando os QR Codes: %1 de %2 linhas (%3%)"_s.arg(feitas).arg(m_total).arg(
                m_total == 0 ? 100 : feitas * 100 / m_total);
        // Remembers the widest line drawn, since limpar must blank out that many columns.
        m_largura = std::max(m_largura, int(linha.size()));
        m_t.erros << u'\r' << linha << Qt::flush;
    }
    // Clears the progress line before other text goes to the terminal.
    void limpar() {
        // Width 0 means nothing is on screen, so a second call in a row does nothing.
        if (!m_t.errosEhTerminal || m_largura == 0)
            return;
        m_t.erros << u'\r' << QString(m_largura, u' ') << u'\r' << Qt::flush;
        m_largura = 0;
    }

private:
    Terminal &m_t;
    int m_total;
    int m_largura = 0;
};

// Makes one image per CSV row and then a payloads.csv that lists them. Problems of the call, the
// file or the header stop the command before any image; a problem in one row is reported with its
// line number and the work goes on.
int comandoLote(const Comando &c, const QStringList &resto, Terminal &t) {
    Analise a;
    if (const std::optional<int> fim = lerOpcoes(c, resto, t, a))
        return *fim;
    const QStringList args = a.parser.positionalArguments();
    if (args.size() != 1)
        return erroDeUso(t,
                         args.isEmpty()
                             ? u"Falta o arquivo CSV."_s
                             : u"Dê um só arquivo CSV: há %1 argumentos."_s.arg(args.size()),
                         c.nome);
    const QString pasta = a.parser.value(u"pasta"_s);
    // Catches both a missing --pasta and an empty one, so the images never land in the current
    // folder by accident.
    if (pasta.isEmpty())
        return erroDeUso(t, u"Falta a opção --pasta."_s, c.nome);
    // Lower case here also settles the extension of the files: --formato PNG gives names ending in
    // ".png".
    const QString formato =
        a.parser.isSet(u"formato"_s) ? a.parser.value(u"formato"_s).toLower() : u"png"_s;
    if (!formatoQRSuportado(formato))
        return erroDeUso(
            t, u"Formato não suportado: \"%1\". Use png, jpg, bmp ou svg."_s.arg(formato), c.nome);

    QFile arquivo(args.first());
    if (!arquivo.open(QIODevice::ReadOnly)) {
        t.erros << kPrograma << u": "_s
                << u"Não foi possível abrir \"%1\": %2."_s.arg(
                       args.first(), platform::motivoDaFalhaAoLer(args.first()))
                << Qt::endl;
        return kUso;
    }
    const LeituraLote lote = lerLoteCsv(arquivo.readAll());
    arquivo.close();
    // A line number of 0 or less means the problem belongs to no single line, and the message goes
    // out without the prefix.
    auto informar = [&t](int linha, const QString &mensagem) {
        if (linha > 0)
            t.erros << u"Linha %1: "_s.arg(linha);
        t.erros << mensagem << Qt::endl;
    };
    // Without a valid header the columns have no meaning, so it ends here, before the folder is
    // created.
    if (!lote.cabecalhoValido) {
        for (const ErroLote &e : lote.erros)
            informar(e.linha, e.mensagem);
        return kRecusado;
    }
    const QDir dir(pasta);
    // mkpath creates missing parents too and also succeeds when the folder already exists, so a
    // batch can be run again into the same place.
    if (!QDir().mkpath(pasta)) {
        t.erros << kPrograma << u": "_s
                << u"Não foi possível criar a pasta \"%1\"."_s.arg(QDir::toNativeSeparators(pasta))
                << Qt::endl;
        return kUso;
    }

    // Rows and unreadable rows, in the order of the file.
    struct Passo {
        // Exactly one of `dados` and `erro` is set. Both point into `lote`, which is const and
        // lives until the end of the function.
        int linha;
        const LinhaLote *dados;
        const ErroLote *erro;
    };
    QList<Passo> passos;
    // The loop variable must stay a reference: with a copy, &l would point to an object that dies
    // at each turn.
    for (const LinhaLote &l : lote.linhas)
        passos << Passo{l.linha, &l, nullptr};
    for (const ErroLote &e : lote.erros)
        passos << Passo{e.linha, nullptr, &e};
    std::stable_sort(passos.begin(), passos.end(),
                     [](const Passo &x, const Passo &y) { return x.linha < y.linha; });

    // The separator and the BOM of the input are repeated in the output, so payloads.csv opens the
    // same way as the sheet it came from.
    const QChar sep = lote.separador;
    QString csv;
    if (lote.bom)
        csv += QChar(0xFEFF);
    csv += QStringList{u"linha"_s,  u"arquivo"_s, u"chave"_s, u"nome"_s,
                       u"cidade"_s, u"valor"_s,   u"id"_s,    u"payload"_s}
               .join(sep) +
           u"\r\n"_s;

    Progresso progresso(t, int(passos.size()));
    int gravadas = 0;
    int ignoradas = 0;
    for (qsizetype i = 0; i < passos.size(); ++i) {
        const Passo &p = passos[i];
        QString erro;
        // Three sources of failure end in the same `erro`: the CSV reader, the payload and the
        // writing of the image. While it stays empty, the row is good.
        if (p.erro != nullptr) {
            erro = p.erro->mensagem;
        } else {
            const LinhaLote &l = *p.dados;
            const PayloadPix r = montarPayload({l.chave, l.nome, l.cidade, l.valor, l.id});
            erro = r.erro;
            if (erro.isEmpty()) {
                // r.id is the identifier as it went into the code. The line number keeps rows with
                // the same identifier apart: PEDIDO_2.png and PEDIDO_3.png.
                const QString nome = nomeImagemLote(r.id, l.linha, formato);
                erro = gravarQR(r.payload, dir.filePath(nome), Gravacao::Rapida);
                // The row enters the CSV only after its image was written, so payloads.csv lists
                // no image that failed.
                if (erro.isEmpty()) {
                    // Same order as the header above; change both together. The key, amount and
                    // identifier are those returned with the payload, while name and city stay as
                    // the sheet had them.
                    QStringList campos{QString::number(l.linha),
                                       nome,
                                       r.chave,
                                       l.nome,
                                       l.cidade,
                                       r.valor,
                                       r.id,
                                       r.payload};
                    // Each field is treated before the join; afterwards a separator inside a name
                    // could not be told from one between fields.
                    for (QString &campo : campos)
                        campo = campoCsv(campo, sep);
                    csv += campos.join(sep) + u"\r\n"_s;
                    ++gravadas;
                }
            }
        }
        if (!erro.isEmpty()) {
            // The progress line must be gone before the message, or the two would mix on one
            // terminal line.
            progresso.limpar();
            informar(p.linha, erro);
            ++ignoradas;
        }
        // Called for skipped rows too, and it draws the line again after a message has cleared it.
        progresso.mostrar(int(i + 1));
    }
    progresso.limpar();

    const QString caminhoCsv = dir.filePath(u"payloads.csv"_s);
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failure leaves an
    // earlier payloads.csv untouched. The images already written stay in the folder either way.
    QSaveFile saidaCsv(caminhoCsv);
    // Unbuffered: QSaveFile::commit() misses a write that fails while it flushes its buffer (a
    // full disk) and would put a short file in place; unbuffered, every failed write is seen.
    if (!saidaCsv.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        saidaCsv.write(csv.toUtf8()) < 0 || !saidaCsv.commit()) {
        t.erros << kPrograma << u": "_s
                << u"Não foi possível gravar \"%1\": %2."_s.arg(
                       caminhoCsv,
                       platform::motivoDaFalhaAoGravar(caminhoCsv, saidaCsv.errorString()))
                << Qt::endl;
        return kRecusado;
    }
    // One multi-argument call: a "%4" in a folder name must stay as it is.
    t.saida << u"%1 de %2 linhas gravadas como imagens em \"%3\"; %4 ignoradas. Os códigos "
               u"estão em \"%5\"."_s.arg(QString::number(gravadas), QString::number(passos.size()),
                                         QDir::toNativeSeparators(pasta),
                                         QString::number(ignoradas),
                                         QDir::toNativeSeparators(caminhoCsv))
            << Qt::endl;
    // The images that worked are kept, but one skipped row is enough for kRecusado, which lets a
    // script notice an incomplete batch.
    return ignoradas == 0 ? kCerto : kRecusado;
}

// ---- faturas ----

int comandoFaturas(const Comando &c, const QStringList &resto, Terminal &t) {
    // Settles the format and destination first, then loads every invoice into memory, and only
    // then writes, so a failure to read the database leaves no output file behind.
    Analise a;
    if (const std::optional<int> fim = lerOpcoes(c, resto, t, a))
        return *fim;
    if (!a.parser.positionalArguments().isEmpty())
        return erroDeUso(
            t, u"Argumento a mais: \"%1\"."_s.arg(a.parser.positionalArguments().first()), c.nome);
    const bool podeXlsx = TExportarFaturas::XlsxDisponivel();
    const bool csv = a.parser.isSet(u"csv"_s);
    // podeXlsx must be tested first: the option is declared only when it is true, and Qt logs a
    // warning when asked about an undeclared option.
    const bool xlsx = podeXlsx && a.parser.isSet(u"xlsx"_s);
    if (!csv && !xlsx)
        return erroDeUso(
            t, podeXlsx ? u"Diga o formato: --csv ou --xlsx."_s : u"Diga o formato: --csv."_s,
            c.nome);
    if (csv && xlsx)
        return erroDeUso(t, u"Escolha um formato só: --csv ou --xlsx."_s, c.nome);
    const QString arquivo = a.parser.value(u"saida"_s);
    // A workbook is binary and is not sent to the text stream in saida. This check also guarantees
    // that an empty `arquivo` further down means CSV.
    if (xlsx && arquivo.isEmpty())
        return erroDeUso(t, u"Uma planilha .xlsx vai para um arquivo: diga qual com --saida."_s,
                         c.nome);

    // The file name is appended directly, so the path must already end in a separator.
    const QString banco = platform::appData().path + u"talvo.db"_s;
    // Checked before opening, so a missing database gets a message with the place where it was
    // looked for.
    if (!QFileInfo(banco).isFile()) {
        t.erros << kPrograma << u": "_s
                << u"Não há banco de dados em \"%1\"."_s.arg(QDir::toNativeSeparators(banco))
                << Qt::endl;
        return kUso;
    }
    // Declared outside the try because the rows are used after the connection; conexao itself goes
    // out of scope before anything is written.
    QList<TLinhaExportada> linhas;
    try {
        db::Connection conexao;
        conexao.setDatabase(banco);
        conexao.open(db::Connection::OpenMode::ReadWrite);
        linhas = TExportarFaturas::LerFaturas(conexao);
    } catch (const db::Error &e) {
        t.erros << kPrograma << u": "_s << u"Não foi possível ler as faturas: "_s << e.message()
                << Qt::endl;
        return kUso;
    }

    // Without --saida the CSV text goes alone to saida, with no summary line, so it can be piped
    // or redirected.
    if (arquivo.isEmpty()) {
        t.saida << TExportarFaturas::Csv(linhas) << Qt::flush;
        return kCerto;
    }
    // Both writers report failure by throwing ExportacaoError; reaching the summary below means
    // the file was written.
    try {
        if (xlsx)
            TExportarFaturas::GravarXlsx(linhas, arquivo);
        else
            TExportarFaturas::GravarCsv(linhas, arquivo);
    } catch (const ExportacaoError &e) {
        t.erros << kPrograma << u": "_s << QString::fromUtf8(e.what()) << Qt::endl;
        return kUso;
    }
    // Picks singular or plural twice, for the noun and the verb: "1 fatura gravada em", but "0
    // faturas gravadas em" and "3 faturas gravadas em".
    t.saida << (linhas.size() == 1 ? u"1 fatura"_s : QString::number(linhas.size()) + u" faturas"_s)
            << (linhas.size() == 1 ? u" gravada em \""_s : u" gravadas em \""_s)
            << QDir::toNativeSeparators(arquivo) << u"\"."_s << Qt::endl;
    return kCerto;
}

} // namespace

// Goes from typed text to payload in two steps: lerChave normalizes the key and finds its type,
// then pix::montarPayload builds the code. Nothing is printed, so a single command and a batch can
// share it. The result is good only when `erro` is empty; callers must test that before using
// `payload`.
PayloadPix montarPayload(const PedidoPix &pedido) {
    PayloadPix r;
    // The one key rule of every place that takes a key: refused with its reason, or in the
    // form the bank's directory holds.
    const pix::ChaveLida lida = pix::lerChave(pedido.chave);
    if (!lida.ok()) {
        r.erro = lida.erro;
        return r;
    }
    const QString &chave = lida.chave;
    const QString &tipo = lida.tipo;
    // Blank means the payer types the amount; anything else must read as an amount.
    const pix::PayloadPix montado =
        pix::montarPayload({chave, tipo, pedido.nome, pedido.cidade, pedido.valor, pedido.id});
    // Set before the amount is judged, so a refusal for the amount still carries the normalized
    // key.
    r.chave = montado.chave;
    if (!montado.erroValor.isEmpty()) {
        r.erro = montado.erroValor;
        return r;
    }
    r.valor = montado.valor;
    r.id = montado.identificador;
    r.payload = montado.payload;
    // The last refusal, decided on the finished code. Here `payload` is already filled in, which
    // is why a filled payload alone does not mean success.
    r.erro = montado.recusa;
    return r;
}

QString nomeImagemLote(const QString &id, int linha, const QString &extensao) {
    QString base = pix::limparIdentificador(id);
    if (base.isEmpty())
        base = u"pix"_s;
    return base + u'_' + QString::number(linha) + u'.' + extensao;
}

// Entry point of the program's commands. The first item of `argumentos` is the program name and is
// dropped; mid(1) also copes with an empty list.
int executar(const QStringList &argumentos, Terminal &t) {
    const QStringList args = argumentos.mid(1);
    // The same help text has two endings: shown because nothing was asked, it goes to erros with
    // kUso; asked for, it goes to saida with kCerto.
    if (args.isEmpty()) {
        t.erros << ajudaGeral() << Qt::flush;
        return kUso;
    }
    const QString &primeiro = args.first();
    if (primeiro == u"-h"_s || primeiro == u"--help"_s || primeiro == u"--ajuda"_s ||
        primeiro == u"ajuda"_s) {
        t.saida << ajudaGeral() << Qt::flush;
        return kCerto;
    }
    // Recognized only as the first argument; after a command these names are options of that
    // command, which does not declare them.
    if (primeiro == u"-v"_s || primeiro == u"--version"_s || primeiro == u"--versao"_s) {
        t.saida << kPrograma << u' ' << QStringLiteral(TALVO_VERSAO) << Qt::endl;
        return kCerto;
    }
    // The table decides which names exist, and the chain below which function runs.
    for (const Comando &c : comandos()) {
        if (c.nome != primeiro)
            continue;
        const QStringList resto = args.mid(1);
        if (c.nome == u"payload"_s)
            return comandoPayload(c, resto, t);
        if (c.nome == u"qr"_s)
            return comandoQR(c, resto, t);
        if (c.nome == u"ler"_s)
            return comandoLer(c, resto, t);
        if (c.nome == u"faturas"_s)
            return comandoFaturas(c, resto, t);
        // What remains is lote, without a test of its name. A new command in the table needs its
        // own test above, or it would run as a batch.
        return comandoLote(c, resto, t);
    }
    // A leading dash means an option came before the command, as in "--chave x payload", so the
    // message lists the commands instead of calling the option an unknown one.
    return erroDeUso(t,
                     primeiro.startsWith(u'-')
                         ? u"Diga primeiro o comando: payload, qr, ler, lote ou faturas."_s
                         : u"Comando desconhecido: \"%1\"."_s.arg(primeiro),
                     QString());
}

} // namespace cli
