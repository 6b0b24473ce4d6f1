#pragma once

#include <QTranslator>

// Puts the messages of Qt's command-line parser ("Unknown option", "Missing value after") into
// Portuguese, like every other text of the program. Qt ships no translation of its own that
// the program could count on finding.
namespace cli {

class TradutorCli : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText,
                      const char *disambiguation = nullptr, int n = -1) const override;
};

} // namespace cli
