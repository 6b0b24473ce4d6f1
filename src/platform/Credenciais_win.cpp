#include "platform/Credenciais.h"

#include "platform/AppData.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <windows.h>

#include <dpapi.h>

namespace platform {

namespace {

// DPAPI seals each secret with the Windows user's own key; the sealed blob lives in a folder of
// the data folder under a name derived from the secret's, so nothing readable is on disk.
QString arquivoDe(const QString &nome) {
    const QString pasta = appData().path + QStringLiteral("cofre");
    QDir().mkpath(pasta);
    const QByteArray h = QCryptographicHash::hash(nome.toUtf8(), QCryptographicHash::Sha256);
    return pasta + QLatin1Char('/') + QString::fromLatin1(h.toHex()) + QStringLiteral(".dpapi");
}

QString erroDoSistema(const QString &oque) {
    return QStringLiteral("O cofre de senhas do Windows (DPAPI) falhou ao %1 (erro %2).")
        .arg(oque)
        .arg(GetLastError());
}

} // namespace

Segredo gravarSegredo(const QString &nome, const QByteArray &valor) {
    Segredo s;
    DATA_BLOB entrada{static_cast<DWORD>(valor.size()),
                      reinterpret_cast<BYTE *>(const_cast<char *>(valor.constData()))};
    DATA_BLOB saida{0, nullptr};
    if (!CryptProtectData(&entrada, L"Talvo", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &saida)) {
        s.erro = erroDoSistema(QStringLiteral("guardar o segredo"));
        return s;
    }
    const QByteArray selado(reinterpret_cast<const char *>(saida.pbData),
                            static_cast<qsizetype>(saida.cbData));
    LocalFree(saida.pbData);
    QSaveFile f(arquivoDe(nome));
    if (!f.open(QIODevice::WriteOnly) || f.write(selado) != selado.size() || !f.commit()) {
        s.erro =
            QStringLiteral("Não foi possível gravar o segredo selado: %1").arg(f.errorString());
        return s;
    }
    s.ok = true;
    return s;
}

Segredo lerSegredo(const QString &nome) {
    Segredo s;
    QFile f(arquivoDe(nome));
    if (!f.exists()) {
        s.naoExiste = true;
        s.erro = QStringLiteral("O segredo não está no cofre de senhas do sistema.");
        return s;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        s.erro = QStringLiteral("Não foi possível ler o segredo selado: %1").arg(f.errorString());
        return s;
    }
    QByteArray selado = f.readAll();
    DATA_BLOB entrada{static_cast<DWORD>(selado.size()), reinterpret_cast<BYTE *>(selado.data())};
    DATA_BLOB saida{0, nullptr};
    if (!CryptUnprotectData(&entrada, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &saida)) {
        s.erro = erroDoSistema(QStringLiteral("abrir o segredo"));
        return s;
    }
    s.valor = QByteArray(reinterpret_cast<const char *>(saida.pbData),
                         static_cast<qsizetype>(saida.cbData));
    SecureZeroMemory(saida.pbData, saida.cbData);
    LocalFree(saida.pbData);
    s.ok = true;
    return s;
}

Segredo apagarSegredo(const QString &nome) {
    Segredo s;
    QFile f(arquivoDe(nome));
    if (!f.exists()) {
        s.naoExiste = true;
        s.erro = QStringLiteral("O segredo não está no cofre de senhas do sistema.");
        return s;
    }
    s.ok = f.remove();
    if (!s.ok)
        s.erro = QStringLiteral("Não foi possível apagar o segredo: %1").arg(f.errorString());
    return s;
}

} // namespace platform
