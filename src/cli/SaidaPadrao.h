#pragma once

#include <QIODevice>
#include <QStringDecoder>

namespace cli {

// Standard output or standard error as a device for QTextStream, which writes UTF-8 to it. On
// a Windows console the text goes on as UTF-16 (the console would read the bytes in its own
// code page and show "CÃ³digo"); to a file, a pipe or a terminal elsewhere, the UTF-8 bytes
// as they are. Unbuffered: what the stream flushes is written at once.
class SaidaPadrao : public QIODevice {
public:
    explicit SaidaPadrao(bool erros);

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *dados, qint64 n) override;

private:
    bool m_erros;
    bool m_console;
    // Keeps a character cut between two writes until its last byte comes.
    QStringDecoder m_utf8{QStringDecoder::Utf8};
};

} // namespace cli
