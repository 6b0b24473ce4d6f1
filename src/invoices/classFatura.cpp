#include "invoices/classFatura.h"

#include <QImage>

struct TFatura::DadosPagamento {};

QString TFatura::GerarTextoFatura(int, int, bool) {
    return QStringLiteral("Fatura não encontrada.");
}

QString TFatura::GerarTextoFaturaWhatsapp(int, int) {
    return {};
}

QString TFatura::SalvarFaturaComoImagem(int, int, bool) {
    throw FaturaError("Fatura não encontrada.");
}

bool TFatura::CopiarPayload(int) {
    return false;
}

void TFatura::DividirTexto(const QString &, int, QStringList &lista) {
    lista.clear();
}

QImage TFatura::RenderizarFatura(const QString &, const QString &, bool, int) {
    return {};
}

QString TFatura::gerarPayloadFatura(const DadosPagamento &) {
    return {};
}

QString TFatura::nomeArquivo(const QString &, int) {
    return {};
}
