#pragma once

#include <optional>
#include <string>
#include <vector>

// What the program does with its command line before any window exists: "--help" and
// "--version" print their text and end the run; nothing else is read (the program has no other
// option), so an unknown argument starts the program as before.
struct RespostaLinhaDeComando {
    std::string texto; // for standard output
    int saida = 0;
};
std::optional<RespostaLinhaDeComando> responderLinhaDeComando(const std::vector<std::string> &args);

// The message and exit code when the graphical interface cannot start (no display to show a
// window on), in place of Qt's own English message and abort.
extern const char *const kSemTela;
constexpr int kSaidaSemTela = 1;

// Creates the application object; when the interface cannot start, prints kSemTela on the
// standard error and ends the process with kSaidaSemTela.
template <class App> App *criarAplicacaoOuSair(int &argc, char **argv);
