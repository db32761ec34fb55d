#include "CatalogueValue.h"

#include "core/StringCipher.h"
#include "core/TextFunctions.h"

namespace {

std::string secondField(const std::string& stored)
{
    const std::size_t first = stored.find(',');
    const std::size_t second = stored.find(',', first + 1);
    return stored.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

}  // namespace

StoredValueForm storedValueForm(const std::string& stored)
{
    const std::size_t comma = stored.find(',');
    if (comma == std::string::npos)
        return StoredValueForm::Plain;
    return stored.compare(0, comma, "Encrypted") == 0 && comma == 9 ? StoredValueForm::Enciphered
                                                                    : StoredValueForm::Labelled;
}

bool decodeStoredValue(const std::string& stored, std::string& value)
{
    switch (storedValueForm(stored)) {
    case StoredValueForm::Plain:
        value = stored;
        return true;
    case StoredValueForm::Labelled:
        value = secondField(stored);
        return true;
    case StoredValueForm::Enciphered:
        break;
    }
    value.clear();
    std::string text;
    bool ok = false;
    if (openStringCipher() == 1)
        ok = decryptHexString(secondField(stored), text);
    closeStringCipher();
    if (!ok)
        return false;
    value = text;
    return true;
}

double catalogueNumber(const std::string& text)
{
    return cLocaleStrtod(text.c_str());
}
