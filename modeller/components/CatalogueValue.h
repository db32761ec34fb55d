#pragma once
// The stored forms of catalogue dimension values and rule formulas. A stored
// text is split at every ","; one field is the value itself, a first field
// "Encrypted" marks the second field as an enciphered value in hexadecimal
// text, any other first field gives the second field. Further fields are
// ignored.

#include <string>

enum class StoredValueForm {
    Plain,       // one field
    Enciphered,  // "Encrypted," and hexadecimal text
    Labelled,    // any other first field: the second field is the value
};

StoredValueForm storedValueForm(const std::string& stored);

// The value a stored text holds: the whole text, the deciphered second
// field or the second field. False, with `value` emptied, when an
// enciphered value does not decipher into printable text (no key set, bad
// hexadecimal text, wrong key). The cipher is opened and closed around the
// one value.
bool decodeStoredValue(const std::string& stored, std::string& value);

// A value text read as a number the way the catalogue's readers do: its
// leading number in the C locale, 0 for text that is no number.
double catalogueNumber(const std::string& text);
