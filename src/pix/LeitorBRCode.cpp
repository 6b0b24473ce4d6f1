/*
 * Splits the text of a BR Code into objects made of a two-digit id, a two-digit length and a
 * value, copies the known values into a LeituraBRCode and lists every problem found with its
 * gravity, object path and position. lerBRCode cleans the text and hands the result to a Leitor,
 * which fills it in place. Leitor::ler reads the structure first, then indexes the top-level
 * objects by id, then runs the checks. That order matters: the index and the checks hold pointers
 * into the object list, so the list must not change once it is read. The account check must also
 * come before the one on additional data, which relies on the flags and key it sets.
 */
#include "pix/LeitorBRCode.h"
#include "pix/Crc16.h"
#include "pix/MontarPayload.h"

#include "pix/classPayload.h"

#include <QByteArray>
#include <QHash>
#include <QRegularExpression>

#include <array>
#include <cstdint>

using namespace Qt::StringLiterals;

namespace pix {

bool LeituraBRCode::temErros() const {
    for (const ProblemaBRCode &p : problemas) {
        if (p.gravidade == Gravidade::Erro)
            return true;
    }
    return false;
}

// Independent of temErros: a reading may hold both gravities, one of them or none.
bool LeituraBRCode::temAvisos() const {
    for (const ProblemaBRCode &p : problemas) {
        if (p.gravidade == Gravidade::Aviso)
            return true;
    }
    return false;
}

namespace {

constexpr int kMaxNome = 25;
constexpr int kMaxCidade = 15;
constexpr int kMaxIdentificador = int(pix::kMaxIdentificador);
// The point counts too: "9999999999.99" has exactly 13 characters.
constexpr int kMaxValor = 13;
// A longer text gets an error, but it is still read and checked to its end.
constexpr int kMaxTexto = 512;

// Accepts ASCII digits alone, whereas QChar::isDigit also takes digits of other scripts, which
// would break the arithmetic in doisAlgarismos.
bool algarismo(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool letraOuAlgarismo(QChar c) {
    const char16_t u = c.unicode();
    return algarismo(c) || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

// An empty text is not a number here; verificarValor relies on this to refuse "10." and ".50".
bool soAlgarismos(QStringView s) {
    for (QChar c : s) {
        if (!algarismo(c))
            return false;
    }
    return !s.isEmpty();
}

// The caller must have checked that both characters are ASCII digits. The result is then 0 to 99
// ("07" gives 7), which is what lets ids index the 100-entry arrays below.
int doisAlgarismos(QStringView s) {
    return (s.at(0).unicode() - u'0') * 10 + (s.at(1).unicode() - u'0');
}

// Templates: merchant account information, additional data, unreserved templates.
bool ehModelo(int id) {
    // Asked about top-level ids alone; an object numbered 62 inside an account is plain data and
    // is not opened.
    return (id >= 26 && id <= 51) || id == 62 || (id >= 80 && id <= 99);
}

// Fills the four digits from the last to the first, so leading zeros stay: 0x1D3 gives "01D3".
// Besides checksums, it writes the code of a control character in messages.
QString hex4(std::uint16_t crc) {
    static constexpr char16_t digitos[] = u"0123456789ABCDEF";
    QString r(4, Qt::Uninitialized);
    for (int i = 3; i >= 0; --i) {
        r[i] = QChar(digitos[crc & 0xF]);
        crc >>= 4;
    }
    return r;
}

// CRC-16/CCITT-FALSE over UTF-8 bytes.
QString crc16(const QByteArray &bytes) {
    std::uint16_t crc = crc16::kInicio;
    for (char b : bytes)
        crc = crc16::passo(crc, std::uint8_t(b));
    return hex4(crc);
}

// The same over the low byte of each UTF-16 code unit, as TPayload::CalcularCRC16 does, without
// copying the text.
QString crc16(QStringView texto) {
    // For ASCII text this equals the sum over UTF-8. Outside ASCII they part: "é" (U+00E9) goes in
    // here as the single byte E9, and in UTF-8 as C3 A9.
    std::uint16_t crc = crc16::kInicio;
    for (QChar c : texto)
        crc = crc16::passo(crc, std::uint8_t(c.unicode() & 0xFF));
    return hex4(crc);
}

int numeroId(const QString &id) {
    return doisAlgarismos(id);
}

// Paths name objects in reports: "01" inside "26" becomes "26.01", and a top-level object is just
// its id.
QString caminhoDe(const QString &caminho, const QString &id) {
    return caminho.isEmpty() ? id : caminho + u'.' + id;
}

// Works for one reading: it keeps references to the LeituraBRCode and to its text, so both must
// outlive it and the text must not change meanwhile. The index and the list of broken templates
// start empty and are not reset by ler, so each text needs a new Leitor.
class Leitor {
public:
    explicit Leitor(LeituraBRCode &l) : m_l(l), m_t(l.texto) {}

    void ler();

private:
    // The position is an index into the cleaned text kept in the result, not into what the caller
    // passed; -1 marks an object that is absent.
    void problema(Gravidade g, const QString &objeto, int posicao, const QString &mensagem) {
        m_l.problemas.append({g, objeto, posicao, mensagem});
    }
    bool lerObjetos(int inicio, int fim, const QString &caminho, bool topo,
                    QList<ObjetoBRCode> &saida);
    void verificarRepetidos(const QList<ObjetoBRCode> &objetos, const QString &caminho);
    void verificarVazios(const QList<ObjetoBRCode> &objetos, const QString &caminho);
    void verificarCaracteres();
    void verificarConta(bool inteiro);
    // Whether the object and, for a template, everything inside it could be read.
    bool lidoPorInteiro(const ObjetoBRCode &o) const {
        // An object cut off by the end of its range keeps a shorter raw text: one declaring 20
        // with 5 characters left has 9 units, not 24. The 4 is the header, whose ASCII digits
        // measure the same in characters and in bytes.
        return unidades(o.bruto) == 4 + o.tamanho && !m_quebrados.contains(o.posicao);
    }
    // The length of a text in the unit the lengths are read in.
    int unidades(QStringView s) const { return int(m_emBytes ? s.toUtf8().size() : s.size()); }
    // Where a value of `tamanho` units that starts at `de` ends, or -1 when it runs past `fim`
    // (or, counting bytes, ends inside a character).
    int fimDoValor(int de, int fim, int tamanho) const;
    bool lerTudo();
    const ObjetoBRCode *contadoEmBytes(const QList<ObjetoBRCode> &objetos) const;
    void verificarChave(const ObjetoBRCode &chave, const QString &caminho);
    void verificarUrl(const ObjetoBRCode &url, const QString &caminho);
    void verificarValor(const ObjetoBRCode &o);
    void verificarAdicionais(const ObjetoBRCode *adicionais);
    void verificarCrc(const ObjetoBRCode &o);
    QString caminhoEm(int posicao) const;
    // Null when the id is absent; it has answers only after ler has filled the index.
    const ObjetoBRCode *topo(int id) const { return m_topo[size_t(id)]; }

    LeituraBRCode &m_l;
    const QString &m_t;
    // Positions are kept rather than pointers because an object is still a local variable when its
    // inside fails to read, and is moved into the list afterwards.
    QList<int> m_quebrados; // positions of templates whose inside could not be read
    bool m_emBytes = false; // lengths count UTF-8 bytes, as some makers write them
    std::array<const ObjetoBRCode *, 100> m_topo{}; // first top-level object of each id
};

// Returns the first match as a pointer into the list given, so it lasts only as long as that list
// is unchanged. Later objects with the same id are ignored here and reported by
// verificarRepetidos.
const ObjetoBRCode *achar(const QList<ObjetoBRCode> &objetos, int id) {
    for (const ObjetoBRCode &o : objetos) {
        if (numeroId(o.id) == id)
            return &o;
    }
    return nullptr;
}

// Reads one level between inicio and fim, appending to saida. In "000201" it takes id 00, length 2
// and value "01", then goes on at position 6. It stops at the first thing that is not an object,
// reports it and returns false, but the objects read until then stay in saida for the later
// checks.
bool Leitor::lerObjetos(int inicio, int fim, const QString &caminho, bool topo,
                        QList<ObjetoBRCode> &saida) {
    int pos = inicio;
    while (pos < fim) {
        const int resta = fim - pos;
        // Id and length take four characters, so anything shorter cannot even be a header.
        if (resta < 4) {
            problema(
                Gravidade::Erro, caminho, pos,
                u"Sobram caracteres que não formam um objeto: \"%1\"."_s.arg(m_t.mid(pos, resta)));
            return false;
        }
        const QStringView id = QStringView(m_t).mid(pos, 2);
        if (!soAlgarismos(id)) {
            problema(Gravidade::Erro, caminho, pos,
                     u"Era esperado o identificador de um objeto (dois algarismos), mas há "
                     u"\"%1\"."_s.arg(id));
            return false;
        }
        const QString idTexto = id.toString();
        const QStringView tamanho = QStringView(m_t).mid(pos + 2, 2);
        if (!soAlgarismos(tamanho)) {
            const QString nome = caminhoDe(caminho, idTexto);
            problema(Gravidade::Erro, nome, pos,
                     u"O tamanho do objeto %1 deve ter dois algarismos, mas é \"%2\"."_s.arg(
                         nome, tamanho));
            return false;
        }
        ObjetoBRCode o;
        o.id = idTexto;
        o.posicao = pos;
        o.tamanho = doisAlgarismos(tamanho);
        const int valorEm = pos + 4;
        const int fimValor = fimDoValor(valorEm, fim, o.tamanho);
        if (fimValor < 0) {
            // The cut-off object is kept with whatever is left of it, so that its partial value
            // can still be shown; lidoPorInteiro tells it apart later.
            o.valor = m_t.mid(valorEm, fim - valorEm);
            o.bruto = m_t.mid(pos, fim - pos);
            saida.append(o);
            const QString nome = caminhoDe(caminho, idTexto);
            problema(Gravidade::Erro, nome, pos,
                     u"O objeto %1 declara %2 caracteres, mas só restam %3."_s.arg(nome)
                         .arg(o.tamanho)
                         .arg(fim - valorEm));
            return false;
        }
        o.valor = m_t.mid(valorEm, fimValor - valorEm);
        o.bruto = m_t.mid(pos, fimValor - pos);
        // Moved on before the template is opened, because pos then serves as the end of the
        // template's inside.
        pos = fimValor;
        // The children are read with topo false, so the descent ends after one level. A template
        // nested in 62 therefore stays as plain text in its value, and versaoDoBRCode takes that
        // apart by itself.
        if (topo && ehModelo(numeroId(o.id)) && o.tamanho > 0) {
            o.filhos.reserve(4);
            // A break inside a template does not stop the outer level, since the declared length
            // still says where the next object starts. The function can thus return true while
            // m_quebrados is not empty.
            if (!lerObjetos(valorEm, pos, o.id, false, o.filhos))
                m_quebrados.append(o.posicao);
        }
        saida.append(std::move(o));
    }
    return true;
}

// Counting bytes, it walks the text adding the UTF-8 size of each character. For a declared length
// of 4, "São" adds 1, 2 and 1, so the value ends three characters after its start. A length of 0
// ends where it begins in both modes.
int Leitor::fimDoValor(int de, int fim, int tamanho) const {
    if (!m_emBytes)
        return tamanho <= fim - de ? de + tamanho : -1;
    int p = de;
    for (int bytes = 0; bytes < tamanho; ++p) {
        if (p >= fim)
            return -1;
        const char16_t c = m_t[p].unicode();
        // A surrogate pair is one character of four UTF-8 bytes, so both of its halves are stepped
        // over together: one here, the other by the loop.
        if (QChar::isHighSurrogate(c) && p + 1 < fim && m_t[p + 1].isLowSurrogate()) {
            bytes += 4;
            ++p;
        } else {
            bytes += c < 0x80 ? 1 : (c < 0x800 ? 2 : 3);
        }
        // The count jumped past the length, as when "ã" (two bytes) is declared with length 1: the
        // value would end in the middle of a character.
        if (bytes > tamanho)
            return -1;
    }
    return p;
}

// Reads the objects counting characters and, when that breaks on a text with characters
// outside ASCII, counting UTF-8 bytes, as some makers count: taken only when that reads the
// whole text, so that no object is reported that the code does not have.
bool Leitor::lerTudo() {
    // The list may already hold the warning about line breaks from lerBRCode; remembering its size
    // lets the problems of the first attempt be dropped without losing that one.
    const qsizetype antes = m_l.problemas.size();
    if (lerObjetos(0, int(m_t.size()), QString(), true, m_l.objetos))
        return true;
    bool ascii = true;
    for (QChar c : m_t)
        ascii = ascii && c.unicode() < 0x80;
    // In pure ASCII a character is a byte, so a second attempt would break at the same place.
    if (ascii)
        return false;
    // Kept so that, if counting bytes fails as well, the report is the one of the character
    // reading, whose objects are still in m_l.objetos.
    const QList<ProblemaBRCode> problemas = m_l.problemas;
    const QList<int> quebrados = m_quebrados;
    m_l.problemas.resize(antes);
    m_quebrados.clear();
    m_emBytes = true;
    QList<ObjetoBRCode> objetos;
    // Stricter than the first attempt: a single broken template is enough to reject the byte
    // reading.
    if (lerObjetos(0, int(m_t.size()), QString(), true, objetos) && m_quebrados.isEmpty()) {
        // Must come before the warning below, because caminhoEm looks the position up in
        // m_l.objetos.
        m_l.objetos = std::move(objetos);
        if (const ObjetoBRCode *o = contadoEmBytes(m_l.objetos))
            problema(Gravidade::Aviso, caminhoEm(o->posicao), o->posicao,
                     u"Os tamanhos dos objetos contam bytes (UTF-8), não caracteres: o objeto %1 "
                     u"declara %2 para \"%3\", de %4 caracteres. O código foi lido assim, mas "
                     u"alguns bancos o recusam."_s.arg(caminhoEm(o->posicao),
                                                       QString::number(o->tamanho), o->valor,
                                                       QString::number(o->valor.size())));
        return true;
    }
    // unidades and lidoPorInteiro go on using this flag in the later checks, so it has to match
    // the objects that were kept.
    m_emBytes = false;
    m_l.problemas = problemas;
    m_quebrados = quebrados;
    return false;
}

// The first object, innermost first, whose length counts bytes rather than characters.
const ObjetoBRCode *Leitor::contadoEmBytes(const QList<ObjetoBRCode> &objetos) const {
    // A length that differs from the number of characters gives byte counting away: "São" declared
    // as 4 has 3. The template around it differs as well, so its children are tried before it is
    // named.
    for (const ObjetoBRCode &o : objetos) {
        if (o.valor.size() == o.tamanho)
            continue;
        if (const ObjetoBRCode *f = contadoEmBytes(o.filhos))
            return f;
        return &o;
    }
    return nullptr;
}

// Checks a single level, since the same id may appear in different templates. Each occurrence
// after the first gets its own report, so an id present three times is reported twice.
void Leitor::verificarRepetidos(const QList<ObjetoBRCode> &objetos, const QString &caminho) {
    std::array<bool, 100> visto{};
    for (const ObjetoBRCode &o : objetos) {
        bool &v = visto[size_t(numeroId(o.id))];
        if (v) {
            const QString nome = caminhoDe(caminho, o.id);
            problema(Gravidade::Erro, nome, o.posicao,
                     u"O objeto %1 aparece mais de uma vez."_s.arg(nome));
        }
        v = true;
    }
}

void Leitor::verificarVazios(const QList<ObjetoBRCode> &objetos, const QString &caminho) {
    // Templates hold one level of objects: a child's path is its parent's id.
    for (const ObjetoBRCode &o : objetos) {
        // The one place where an empty object is reported as such; many checks below skip a length
        // of 0 so as not to report it again.
        if (o.tamanho == 0) {
            const QString nome = caminhoDe(caminho, o.id);
            problema(Gravidade::Erro, nome, o.posicao, u"O objeto %1 está vazio."_s.arg(nome));
        }
        verificarVazios(o.filhos, o.id);
    }
}

// Id path of the innermost object whose text covers the position.
QString Leitor::caminhoEm(int posicao) const {
    // Goes down one level each time an object covers the position. Inside the value of 01 within
    // 26 it gives "26.01"; on the header of 26 itself, "26". A position that no object covers
    // gives an empty path.
    QString caminho;
    const QList<ObjetoBRCode> *nivel = &m_l.objetos;
    bool achou = true;
    while (achou) {
        achou = false;
        for (const ObjetoBRCode &o : *nivel) {
            if (posicao >= o.posicao && posicao < o.posicao + o.bruto.size()) {
                caminho = caminho.isEmpty() ? o.id : caminho + u'.' + o.id;
                nivel = &o.filhos;
                achou = true;
                break;
            }
        }
    }
    return caminho;
}

// Reports at most one control character and one character outside ASCII, the first of each, so
// that a text full of them does not flood the list. It needs the objects already read, to name
// where each one lies.
void Leitor::verificarCaracteres() {
    bool controle = false;
    bool foraAscii = false;
    const QChar *d = m_t.constData();
    const int n = int(m_t.size());
    for (int i = 0; i < n; ++i) {
        const char16_t c = d[i].unicode();
        if (c >= 0x20 && c < 0x7F)
            continue;
        if (c < 0x20 || c == 0x7F) {
            if (controle)
                continue;
            controle = true;
            problema(Gravidade::Erro, caminhoEm(i), i,
                     u"Caractere de controle (U+%1) no texto; os bancos recusam."_s.arg(hex4(c)));
        } else {
            if (foraAscii)
                continue;
            foraAscii = true;
            // A surrogate pair is shown as the character it makes.
            const int tamanho =
                (QChar::isHighSurrogate(c) && i + 1 < n && d[i + 1].isLowSurrogate()) ? 2 : 1;
            problema(Gravidade::Aviso, caminhoEm(i), i,
                     u"O caractere \"%1\" está fora do ASCII; alguns bancos recusam ou calculam "
                     u"o CRC de outra forma."_s.arg(m_t.mid(i, tamanho)));
        }
        // Both kinds have been found, so the rest of the text has nothing to add.
        if (controle && foraAscii)
            break;
    }
}

// Stores the detected type, then compares the key with the form that TPayload gives it. An equal
// key passes without a report.
void Leitor::verificarChave(const ObjetoBRCode &chave, const QString &caminho) {
    if (chave.tamanho == 0)
        return;
    const TPayload payload;
    const QString &k = chave.valor;
    m_l.tipoChave = payload.DetectarTipoPix(k);
    if (m_l.tipoChave.isEmpty()) {
        problema(Gravidade::Erro, caminho, chave.posicao,
                 u"A chave Pix \"%1\" é de tipo desconhecido: não é telefone, e-mail, CPF, CNPJ "
                 u"nem chave aleatória."_s.arg(k));
        return;
    }
    const QString forma = payload.FormatarParaPix(k);
    if (forma == k)
        return;
    // When lowering the ASCII letters is all it takes to reach the expected form, the difference
    // is just case and rates a warning. Any other difference in form is an error.
    if (TPayload::minusculasAscii(k) == forma) {
        problema(
            Gravidade::Aviso, caminho, chave.posicao,
            u"A chave Pix \"%1\" tem letras maiúsculas; os bancos a registram como \"%2\"."_s.arg(
                k, forma));
        return;
    }
    // Indexed by the type names DetectarTipoPix returns; a type not listed here would leave a
    // blank in the message.
    static const QHash<QString, QString> nomes = {{u"TELEFONE"_s, u"telefone"_s},
                                                  {u"EMAIL"_s, u"e-mail"_s},
                                                  {u"CPF"_s, u"CPF"_s},
                                                  {u"CNPJ"_s, u"CNPJ"_s},
                                                  {u"ALEATORIA"_s, u"chave aleatória"_s}};
    problema(Gravidade::Erro, caminho, chave.posicao,
             u"A chave Pix \"%1\" não está na forma que os bancos procuram: como %2, seria "
             u"\"%3\"."_s.arg(k, nomes.value(m_l.tipoChave), forma));
}

// The version in a BR Code template ("0017BR.GOV.BCB.BRCODE01051.0.0"), or an empty text when
// the template is another's or cannot be read. Payment-system templates are the maker's own:
// banks do not read them, so nothing here is a fault of the code.
QString versaoDoBRCode(const QString &valor) {
    // Walks the objects with its own loop, since this template lies one level deeper than
    // lerObjetos goes. In the example above, 00 takes 4 + 17 characters, so 01 starts at 21 and
    // ends at 30, the end of the text, giving "1.0.0".
    QString gui, versao;
    for (qsizetype p = 0; p + 4 <= valor.size();) {
        const QStringView id = QStringView(valor).mid(p, 2);
        const QStringView tamanho = QStringView(valor).mid(p + 2, 2);
        if (!soAlgarismos(id) || !soAlgarismos(tamanho))
            return {};
        const qsizetype n = tamanho.toInt();
        if (p + 4 + n > valor.size())
            return {};
        const QString conteudo = valor.mid(p + 4, n);
        if (id == u"00")
            gui = conteudo;
        else if (id == u"01")
            versao = conteudo;
        p += 4 + n;
    }
    // The GUI is compared after the loop, so the two objects may come in either order.
    return gui.compare(u"BR.GOV.BCB.BRCODE"_s, Qt::CaseInsensitive) == 0 ? versao : QString();
}

bool ehGuiPix(const ObjetoBRCode &conta) {
    const ObjetoBRCode *gui = achar(conta.filhos, 0);
    return gui != nullptr && gui->valor.compare(u"br.gov.bcb.pix"_s, Qt::CaseInsensitive) == 0;
}

// The Pix rules write the URL without its scheme: the payer's bank prepends "https://", and
// one already there makes a URL no bank can fetch.
void Leitor::verificarUrl(const ObjetoBRCode &url, const QString &caminho) {
    // The "://" is required, so a host followed by a colon and a port number is not mistaken for a
    // scheme.
    static const QRegularExpression esquema(u"^[A-Za-z][A-Za-z0-9+.-]*://"_s);
    const QRegularExpressionMatch m = esquema.match(url.valor);
    if (!m.hasMatch())
        return;
    problema(Gravidade::Erro, caminho, url.posicao,
             u"A URL (%1) começa com \"%2\"; no Pix ela é escrita sem o esquema, que o banco "
             u"de quem paga acrescenta: seria \"%3\"."_s.arg(caminho, m.captured(),
                                                             url.valor.mid(m.capturedLength())));
}

// Copies the account's fields into the result and judges them. It also sets dinamico, automatico
// and chave, which verificarAdicionais reads afterwards. With inteiro false the text broke off
// somewhere, so a missing account is not reported.
void Leitor::verificarConta(bool inteiro) {
    const ObjetoBRCode *primeira = nullptr;
    const ObjetoBRCode *pix = nullptr;
    // Pix Automático: the recurrence's URL in an unreserved template with the Pix GUI.
    for (const ObjetoBRCode &o : m_l.objetos) {
        // A Pix template without object 25 does not end the search; the first one that has it
        // supplies the URL.
        if (numeroId(o.id) < 80 || !ehGuiPix(o))
            continue;
        if (const ObjetoBRCode *recorrencia = achar(o.filhos, 25)) {
            m_l.urlRecorrencia = recorrencia->valor;
            m_l.automatico = true;
            verificarUrl(*recorrencia, o.id + u".25"_s);
            break;
        }
    }
    for (const ObjetoBRCode &o : m_l.objetos) {
        const int id = numeroId(o.id);
        if (id < 26 || id > 51)
            continue;
        // Two candidates are kept: the first account of all and the first with the Pix GUI. The
        // Pix one wins even if it comes later; the other serves to say what is wrong when there is
        // no Pix account.
        if (primeira == nullptr)
            primeira = &o;
        if (pix == nullptr && ehGuiPix(o))
            pix = &o;
    }
    if (primeira == nullptr) {
        if (inteiro)
            problema(Gravidade::Erro, u"26"_s, -1,
                     u"Falta a conta Pix do recebedor (um objeto de 26 a 51)."_s);
        return;
    }
    const ObjetoBRCode &conta = pix != nullptr ? *pix : *primeira;
    const ObjetoBRCode *gui = achar(conta.filhos, 0);
    const ObjetoBRCode *chave = achar(conta.filhos, 1);
    const ObjetoBRCode *info = achar(conta.filhos, 2);
    const ObjetoBRCode *url = achar(conta.filhos, 25);
    // The fields are filled before any judgement, even for an account that is not Pix, so the
    // result shows what the code carries.
    if (gui != nullptr)
        m_l.gui = gui->valor;
    if (chave != nullptr)
        m_l.chave = chave->valor;
    if (info != nullptr)
        m_l.infoAdicional = info->valor;
    if (url != nullptr)
        m_l.url = url->valor;
    // Object 03 has this meaning in a Pix account, so it is left alone in any other.
    if (const ObjetoBRCode *saque = achar(conta.filhos, 3); saque != nullptr && pix != nullptr) {
        m_l.ispbSaque = saque->valor;
        if (saque->tamanho != 8 || !soAlgarismos(saque->valor))
            problema(Gravidade::Erro, conta.id + u".03"_s, saque->posicao,
                     u"O participante do Pix Saque/Troco (%1.03) deve ser um ISPB de 8 "
                     u"algarismos, mas é \"%2\"."_s.arg(conta.id, saque->valor.left(40)));
    }
    // With both a key and a URL the code does not count as dynamic; that clash is reported at the
    // end.
    m_l.dinamico = url != nullptr && chave == nullptr;
    if (chave != nullptr && pix != nullptr)
        verificarChave(*chave, conta.id + u".01"_s);
    if (url != nullptr && pix != nullptr)
        verificarUrl(*url, conta.id + u".25"_s);
    // What a broken or empty account lacks is not known.
    if (!lidoPorInteiro(conta) || conta.tamanho == 0)
        return;

    // The account was read whole but has no Pix GUI: either it has none at all or it names another
    // arrangement. An empty GUI already has its report from verificarVazios.
    if (pix == nullptr) {
        if (gui == nullptr)
            problema(Gravidade::Erro, conta.id, conta.posicao,
                     u"Falta o GUI (%1.00) da conta do recebedor."_s.arg(conta.id));
        else if (gui->tamanho > 0)
            problema(Gravidade::Erro, conta.id + u".00"_s, gui->posicao,
                     u"O GUI \"%1\" não é o do Pix (\"br.gov.bcb.pix\")."_s.arg(gui->valor));
        return;
    }
    // A Pix Automático code that charges nothing at once keeps only the GUI in its account.
    if (chave == nullptr && url == nullptr && !m_l.automatico) {
        problema(Gravidade::Erro, conta.id, conta.posicao,
                 u"A conta Pix não tem chave (%1.01) nem URL (%1.25)."_s.arg(conta.id));
        return;
    }
    if (chave != nullptr && url != nullptr) {
        problema(
            Gravidade::Erro, conta.id, conta.posicao,
            u"A conta Pix traz chave (%1.01) e URL (%1.25); deve trazer só uma."_s.arg(conta.id));
    }
}

// Goes from the worst fault to the mildest and stops at the first. "10,50" is no number and
// "-5.00" is negative, both errors; "0.00" is an error of its own; "10.5" is a number with one
// decimal and gets just a warning.
void Leitor::verificarValor(const ObjetoBRCode &o) {
    const QString &v = o.valor;
    if (v.size() > kMaxValor) {
        problema(Gravidade::Erro, o.id, o.posicao,
                 u"O valor (54) tem %1 caracteres; o máximo é %2."_s.arg(v.size()).arg(kMaxValor));
        return;
    }
    // digits, optionally a point and more digits
    const bool negativo = v.startsWith(u'-');
    const QStringView numero = QStringView(v).mid(negativo ? 1 : 0);
    const qsizetype ponto = numero.indexOf(u'.');
    const QStringView inteira = ponto < 0 ? numero : numero.left(ponto);
    const QStringView decimais = ponto < 0 ? QStringView() : numero.mid(ponto + 1);
    // Once there is a point, digits must follow it; without one, the whole text is the integer
    // part.
    const bool numerico = soAlgarismos(inteira) && (ponto < 0 || soAlgarismos(decimais));
    if (!numerico) {
        problema(Gravidade::Erro, o.id, o.posicao,
                 u"O valor (54) \"%1\" não é um número na forma com ponto e dois decimais (ex.: "
                 u"\"10.50\")."_s.arg(v));
        return;
    }
    // Found by looking for any character other than "0" and the point, with no conversion, so "0",
    // "0.00" and "-0.00" all count as zero.
    bool zero = true;
    for (QChar c : numero) {
        if (c != u'0' && c != u'.')
            zero = false;
    }
    if (negativo && !zero) {
        problema(Gravidade::Erro, o.id, o.posicao, u"O valor (54) \"%1\" é negativo."_s.arg(v));
        return;
    }
    if (zero) {
        problema(Gravidade::Erro, o.id, o.posicao,
                 u"O valor (54) é zero; para o pagador digitar o valor, o objeto 54 deve ficar "
                 u"de fora."_s);
        return;
    }
    if (negativo || decimais.size() != 2)
        problema(Gravidade::Aviso, o.id, o.posicao,
                 u"O valor (54) \"%1\" não está na forma com ponto e dois decimais (ex.: "
                 u"\"10.50\"); alguns bancos recusam."_s.arg(v));
}

// Needs verificarConta to have run, because how 62.05 is judged depends on whether the code is
// dynamic or Pix Automático. A null argument means that 62 is absent from a text read whole.
void Leitor::verificarAdicionais(const ObjetoBRCode *adicionais) {
    if (adicionais == nullptr) {
        problema(Gravidade::Aviso, u"62"_s, -1,
                 u"Falta o objeto 62 (dados adicionais); alguns bancos exigem o identificador "
                 u"(62.05), \"***\" quando não há."_s);
        return;
    }
    if (const ObjetoBRCode *modelo = achar(adicionais->filhos, 50))
        m_l.versaoBRCode = versaoDoBRCode(modelo->valor);
    const ObjetoBRCode *id = achar(adicionais->filhos, 5);
    if (id == nullptr) {
        // An empty or broken 62 has its own report.
        if (adicionais->tamanho > 0 && lidoPorInteiro(*adicionais))
            problema(Gravidade::Aviso, u"62"_s, adicionais->posicao,
                     u"Falta o identificador (62.05) nos dados adicionais; alguns bancos "
                     u"exigem, \"***\" quando não há."_s);
        return;
    }
    m_l.identificador = id->valor;
    // "***" says there is no identifier, so there is nothing left to check; an empty one is
    // already reported.
    if (id->tamanho == 0 || id->valor == u"***"_s)
        return;
    // Where the data come from a URL, 62.05 is not used: whatever it holds, no bank refuses it.
    if (m_l.dinamico) {
        problema(Gravidade::Aviso, u"62.05"_s, id->posicao,
                 u"Em um código dinâmico o identificador (62.05) deve ser \"***\"; o da "
                 u"cobrança vem da URL."_s);
        return;
    }
    // If the account also has a key, the identifier is judged by the ordinary rules below.
    if (m_l.automatico && m_l.chave.isEmpty()) {
        problema(Gravidade::Aviso, u"62.05"_s, id->posicao,
                 u"Em um código de Pix Automático o identificador (62.05) deve ser \"***\"; os "
                 u"dados vêm da URL da recorrência."_s);
        return;
    }
    if (id->valor.size() > kMaxIdentificador) {
        problema(
            Gravidade::Erro, u"62.05"_s, id->posicao,
            u"O identificador (62.05) tem %1 caracteres; o máximo é %2."_s.arg(id->valor.size())
                .arg(kMaxIdentificador));
        return;
    }
    // Accented letters are refused too, since letraOuAlgarismo knows ASCII alone. One report is
    // enough, so the first bad character ends the check.
    for (QChar c : id->valor) {
        if (!letraOuAlgarismo(c)) {
            problema(Gravidade::Erro, u"62.05"_s, id->posicao,
                     u"O identificador (62.05) \"%1\" tem caracteres além de letras e "
                     u"algarismos."_s.arg(id->valor));
            return;
        }
    }
}

// Fills the found and expected sums even when the object is cut short, so that both can be shown.
// With non-ASCII text there are two possible sums, one over UTF-8 and one over a single byte per
// code unit, and a match with either is accepted.
void Leitor::verificarCrc(const ObjetoBRCode &o) {
    m_l.crcEncontrado = o.valor;
    // The CRC covers the text up to and including the CRC object's id and length.
    const QStringView coberto = QStringView(m_t).left(o.posicao + 4);
    bool ascii = true;
    for (QChar c : coberto) {
        if (c.unicode() > 0x7F) {
            ascii = false;
            break;
        }
    }
    const QString utf8 = ascii ? crc16(coberto) : crc16(coberto.toUtf8());
    const QString umByte = ascii ? utf8 : crc16(coberto);
    // UTF-8 is the expected sum unless the code plainly carries the other one.
    m_l.crcEsperado = (!ascii && o.valor == umByte) ? umByte : utf8;
    // A cut-off CRC was already reported by lerObjetos, and comparing part of it would add a
    // misleading mismatch.
    if (unidades(o.bruto) != 4 + o.tamanho)
        return;
    if (o.tamanho != 4) {
        problema(Gravidade::Erro, o.id, o.posicao,
                 u"O CRC (63) deve ter 4 caracteres, mas declara %1."_s.arg(o.tamanho));
        return;
    }
    if (o.valor == m_l.crcEsperado)
        return;
    // Same digits in another case, such as "1d3f" for "1D3F": just a warning. The expected value
    // is changed to the sum that matched, which may be the single-byte one.
    if (o.valor.compare(utf8, Qt::CaseInsensitive) == 0 ||
        o.valor.compare(umByte, Qt::CaseInsensitive) == 0) {
        const QString &certo = o.valor.compare(utf8, Qt::CaseInsensitive) == 0 ? utf8 : umByte;
        m_l.crcEsperado = certo;
        problema(Gravidade::Aviso, o.id, o.posicao,
                 u"O CRC (63) \"%1\" está em letras minúsculas; o esperado é \"%2\"."_s.arg(o.valor,
                                                                                            certo));
        return;
    }
    problema(Gravidade::Erro, o.id, o.posicao,
             u"O CRC (63) não confere: o esperado é \"%1\" e o encontrado é \"%2\"."_s.arg(
                 m_l.crcEsperado, o.valor));
}

// Runs the whole reading. The structural checks come first, then each known object is copied into
// the result and judged, in an order where later checks may use what earlier ones found.
void Leitor::ler() {
    if (m_t.isEmpty()) {
        problema(Gravidade::Erro, QString(), 0, u"O texto está vazio."_s);
        return;
    }
    if (m_t.size() > kMaxTexto)
        problema(Gravidade::Erro, QString(), kMaxTexto,
                 u"O código tem %1 caracteres; um BR Code tem no máximo %2."_s.arg(m_t.size())
                     .arg(kMaxTexto));
    m_l.objetos.reserve(16);
    const bool inteiro = lerTudo();
    for (const ObjetoBRCode &o : m_l.objetos) {
        // A reference to the entry, so that the assignment below changes the index itself. The
        // first object of a repeated id stays.
        const ObjetoBRCode *&primeiro = m_topo[size_t(numeroId(o.id))];
        if (primeiro == nullptr)
            primeiro = &o;
    }

    verificarRepetidos(m_l.objetos, QString());
    for (const ObjetoBRCode &o : m_l.objetos)
        verificarRepetidos(o.filhos, o.id);
    verificarVazios(m_l.objetos, QString());
    verificarCaracteres();

    const QList<ObjetoBRCode> &objs = m_l.objetos;
    const ObjetoBRCode *versao = topo(0);
    // Compares addresses, not ids, so a second 00 elsewhere does not matter here. A non-null
    // versao also means that the list has a first element.
    if (versao != nullptr && versao != &objs.first())
        problema(Gravidade::Erro, u"00"_s, versao->posicao,
                 u"O objeto 00 (versão) deve ser o primeiro do texto."_s);
    const ObjetoBRCode *crc = topo(63);
    // Text after a complete CRC object means it is not the last one, even if what follows is
    // no object at all.
    if (crc != nullptr && (crc != &objs.last() || (!inteiro && lidoPorInteiro(*crc))))
        problema(Gravidade::Erro, u"63"_s, crc->posicao,
                 u"O objeto 63 (CRC) deve ser o último do texto."_s);

    // Past a break in the structure nothing can be said of what is missing.
    if (inteiro) {
        // The receiver's account and object 62 are left out because verificarConta and
        // verificarAdicionais report their absence; the value (54) may be missing.
        static const std::array<std::pair<int, const char16_t *>, 7> obrigatorios{{
            {0, u"versão do formato"},
            {52, u"categoria do recebedor"},
            {53, u"moeda"},
            {58, u"país"},
            {59, u"nome do recebedor"},
            {60, u"cidade do recebedor"},
            {63, u"CRC"},
        }};
        for (const auto &[id, nome] : obrigatorios) {
            if (topo(id) == nullptr) {
                // Padded to two digits, so that id 0 is shown as "00".
                const QString texto = u"%1"_s.arg(id, 2, 10, QChar(u'0'));
                problema(Gravidade::Erro, texto, -1,
                         u"Falta o objeto %1 (%2)."_s.arg(texto, QString::fromUtf16(nome)));
            }
        }
    }

    if (versao != nullptr) {
        m_l.versao = versao->valor;
        if (versao->tamanho > 0 && versao->valor != u"01"_s)
            problema(Gravidade::Erro, u"00"_s, versao->posicao,
                     u"A versão do formato (00) é \"%1\"; deve ser \"01\"."_s.arg(versao->valor));
    }
    if (const ObjetoBRCode *o = topo(1)) {
        m_l.metodoIniciacao = o->valor;
        if (o->tamanho > 0 && o->valor != u"11"_s && o->valor != u"12"_s)
            problema(Gravidade::Aviso, u"01"_s, o->posicao,
                     u"O método de iniciação (01) é \"%1\"; deve ser \"11\" (QR reutilizável) ou "
                     u"\"12\" (uso único)."_s.arg(o->valor));
    }
    verificarConta(inteiro);
    if (const ObjetoBRCode *o = topo(52)) {
        m_l.categoria = o->valor;
        if (o->tamanho > 0 && (o->tamanho != 4 || !soAlgarismos(o->valor)))
            problema(
                Gravidade::Erro, u"52"_s, o->posicao,
                u"A categoria do recebedor (52) deve ter quatro algarismos, mas é \"%1\"."_s.arg(
                    o->valor));
    }
    if (const ObjetoBRCode *o = topo(53)) {
        m_l.moeda = o->valor;
        if (o->tamanho > 0 && o->valor != u"986"_s)
            problema(Gravidade::Erro, u"53"_s, o->posicao,
                     u"A moeda (53) é \"%1\"; no Pix deve ser \"986\" (real)."_s.arg(o->valor));
    }
    if (const ObjetoBRCode *o = topo(54)) {
        m_l.valor = o->valor;
        if (o->tamanho > 0)
            verificarValor(*o);
    }
    if (const ObjetoBRCode *o = topo(58)) {
        m_l.pais = o->valor;
        if (o->tamanho > 0 && o->valor != u"BR"_s)
            problema(Gravidade::Erro, u"58"_s, o->posicao,
                     u"O país (58) é \"%1\"; deve ser \"BR\"."_s.arg(o->valor));
    }
    if (const ObjetoBRCode *o = topo(59)) {
        m_l.nome = o->valor;
        // Measures the characters of the value, not the declared length, which may count bytes.
        if (o->valor.size() > kMaxNome)
            problema(Gravidade::Aviso, u"59"_s, o->posicao,
                     u"O nome do recebedor (59) tem %1 caracteres; o máximo é %2 e alguns bancos "
                     u"recusam nomes maiores."_s.arg(o->valor.size())
                         .arg(kMaxNome));
    }
    if (const ObjetoBRCode *o = topo(60)) {
        m_l.cidade = o->valor;
        if (o->valor.size() > kMaxCidade)
            problema(Gravidade::Aviso, u"60"_s, o->posicao,
                     u"A cidade do recebedor (60) tem %1 caracteres; o máximo é %2 e alguns "
                     u"bancos recusam cidades maiores."_s.arg(o->valor.size())
                         .arg(kMaxCidade));
    }
    const ObjetoBRCode *adicionais = topo(62);
    // A missing 62 is reported only when the text was read to its end; one that is present is
    // checked either way.
    if (inteiro || adicionais != nullptr)
        verificarAdicionais(adicionais);
    if (crc != nullptr)
        verificarCrc(*crc);
}

} // namespace

// Always returns a result, even for an empty or broken text; the caller learns how it went from
// temErros and temAvisos.
LeituraBRCode lerBRCode(const QString &texto) {
    LeituraBRCode l;
    // Line breaks at either end go away here, without the warning given for those in the middle.
    l.texto = texto.trimmed();
    // A code copied out of an e-mail or a PDF comes broken into lines; no BR Code holds a line
    // break, so the code is what is left without them.
    static const QRegularExpression quebras(u"[\r\n]"_s);
    const qsizetype quebra = l.texto.indexOf(quebras);
    if (quebra >= 0) {
        // Must happen before Leitor is built, as it reads this text and its positions count in it.
        // The index of the first break stays valid: nothing before it is removed, so it now points
        // at what followed the break.
        l.texto.remove(quebras);
        l.problemas.append({Gravidade::Aviso, QString(), int(quebra),
                            u"O código tinha quebras de linha no meio (como ao ser copiado de um "
                            u"e-mail ou PDF); foi lido sem elas."_s});
    }
    Leitor(l).ler();
    return l;
}

} // namespace pix
