#pragma once

class QLineEdit;

// A city field that says, while the city is typed, when the payload will carry only its first
// 15 characters: the field's tooltip and accessible description name what goes in, and a tip
// shows it when the field is left.
void avisarCidadeCortada(QLineEdit *campo);

// The same for a beneficiary name, of which the payload carries 25 characters.
void avisarNomeCortado(QLineEdit *campo);
