#pragma once
// Which of the known languages the machine speaks.

// The code for the system default locale's abbreviated language name, asked of the
// system on every call: "ENG" when no known prefix matches.
const char* DecideSystemLanguageCode();
// The same, decided once per process and kept in a 4-byte buffer (3 letters, zero).
const char* SystemLanguageCode();
