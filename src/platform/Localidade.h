#pragma once

// Makes Brazilian Portuguese the default locale of every window: amounts, dates and currency
// read and show the same on a machine set to English or to "C" as on a Brazilian one. Called
// once at start-up, before the first window is created.
void definirLocalidadeBrasileira();
