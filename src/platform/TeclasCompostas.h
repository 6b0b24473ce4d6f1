#pragma once

// Letters composed with a dead key under Wine. Wine hands a letter its input method composed
// ("ã" from "~" and "a", as the Brazilian ABNT2 keyboard types it) to the program as a press of
// the key VK_NONAME with no release to follow. Qt remembers each key pressed until its release
// and takes a further press of a key still held for that key repeating, with the text of the
// first press: every composed letter after the first came out as the first one ("ã é ô"
// typed, "ã ã ã" shown). Windows itself composes on the letter's own key, which this leaves
// alone.
namespace platform {

// On Windows, passes such presses to Qt as the character alone, which Qt takes as a press and
// release of its own. Does nothing elsewhere. Needs the application object; called once.
void corrigirTeclasCompostas();

} // namespace platform
