// Searching text without ASCII case, for searches that look through many
// texts for the same words: each word is folded once, and a length-prefixed
// text is searched where it lies.
#pragma once
#include <string>

#include "platform/types.h"

// A capital ASCII letter made small; every other character as it is.
inline char FoldAsciiChar(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
// The text with every character folded.
std::string FoldAsciiText(const std::string& text);
// True when the length-prefixed text, read up to a NUL in it as a C string
// would be, holds the word (folded by FoldAsciiText) without ASCII case.
bool PStringHoldsFoldedWord(ConstStringPtr text, const std::string& word);
