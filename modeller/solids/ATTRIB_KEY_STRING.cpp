/*
 * Keeps a text and an optional entity link on an owner and saves the text either enciphered or
 * plain. save_data picks the form and writes a flag ahead of the text, and restore_data reads that
 * flag to know how to take the text back. The link follows the text in both forms and is settled
 * later in fix_pointers.
 */
#include "ATTRIB_KEY_STRING.h"

#include "KernelCalls.h"

#include "core/StringCipher.h"

TRV_CLASS_IMPL(ATTRIB_KEY_STRING, ATTRIB_TRV, "key_string", 4, ATTRIB_KEY_STRING_TYPE)

namespace {
constexpr const char* sourcePath = "src\\ApiTRV\\keyString";

// What the restore's check accepts in a deciphered text.
bool allPrintable(const char* text)
{
    // Reading the bytes as unsigned makes those from 0x80 up count as 128 to 255, so they fail the
    // upper bound. An empty text passes.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c)
        if (*c < 0x20 || *c > 0x7E)
            return false;
    return true;
}
}  // namespace

ATTRIB_KEY_STRING::ATTRIB_KEY_STRING(ENTITY* owner, const char* t, ENTITY* linked)
    : ATTRIB_TRV(owner), linkedEntity(linked)
{
    solids_detail::copyText(text, t);
}

void ATTRIB_KEY_STRING::setText(const char* t)
{
    backup();
    solids_detail::copyText(text, t);
}

void ATTRIB_KEY_STRING::save_data(ENTITY_LIST& list) const
{
    write_id_level("key_string", 4);
    ATTRIB_TRV::save_data(list);
    write_int(version);
    // A text the restore would refuse after deciphering (a tab, an accented
    // letter), or one the cipher could not take, is written plain so that it
    // comes back whole; the attribute itself stays enciphered.
    std::string hex;
    if (encrypted && allPrintable(text))
        hex = encryptToHexString(text);
    // An empty hex stands for every reason to write plain: encryption switched off, a character
    // outside 0x20 to 0x7E, or no result from the cipher. A hex text over 2047 characters is also
    // turned down, since the restore's buffer holds no more than that plus the terminator.
    const bool cipherWritten = !hex.empty() && hex.size() <= static_cast<std::size_t>(maxHex);
    // The flag describes the text that follows in this record, so it must be 0 whenever the plain
    // text is written, even if the member is 1.
    write_int(cipherWritten ? encrypted : 0);
    write_string(cipherWritten ? hex.c_str() : text);
    write_ptr(linkedEntity, list);
}

void ATTRIB_KEY_STRING::restore_data()
{
    ATTRIB_TRV::restore_data();
    version = static_cast<uint16_t>(read_int());
    encrypted = static_cast<uint16_t>(read_int());
    if (encrypted) {
        char hex[maxHex + 1];
        read_string(hex, sizeof hex);
        std::string plain;
        // A text that cannot be deciphered, or that comes out longer than 511 characters, becomes
        // empty instead of being cut or kept as hex.
        if (decryptHexString(hex, plain) && plain.size() <= static_cast<std::size_t>(maxText))
            solids_detail::copyText(text, plain.c_str());
        else
            text[0] = '\0';
    } else {
        read_string(text, sizeof text);
    }
    read_ptr(linkedEntity);
}

void ATTRIB_KEY_STRING::copy_step(ENTITY_LIST& list, const ATTRIB_KEY_STRING* src, pointer_map* pm, int dpcpy_skip,
                                  SCAN_TYPE reason)
{
    ATTRIB_TRV::copy_step(list, src, pm, dpcpy_skip, reason);
    solids_detail::copyText(text, src->text);
    copy_ptr(linkedEntity, src->linkedEntity, list);
}

void ATTRIB_KEY_STRING::fix_pointers(ENTITY** array, SCAN_TYPE reason)
{
    ATTRIB_TRV::fix_pointers(array, reason);
    fix_ptr(array, linkedEntity);
}

void ATTRIB_KEY_STRING::debug_ent(FILE* fp) const
{
    ATTRIB_TRV::debug_ent(fp);
    std::fprintf(fp, "\tReference is a %s\n", text);
}

// A split piece gets the text but no link, whereas copy_owner hands the link on as well.
void ATTRIB_KEY_STRING::split_owner(ENTITY* newOwner) { ACIS_NEW ATTRIB_KEY_STRING(newOwner, text, nullptr); }

void ATTRIB_KEY_STRING::copy_owner(ENTITY* copy) { ACIS_NEW ATTRIB_KEY_STRING(copy, text, linkedEntity); }

ATTRIB_KEY_STRING* findKeyStringAttrib(const ENTITY* entity)
{
    return entity ? static_cast<ATTRIB_KEY_STRING*>(find_leaf_attrib(entity, ATTRIB_KEY_STRING_TYPE)) : nullptr;
}

outcome api_key_string_set_text(const char* text, ATTRIB_KEY_STRING* attrib)
{
    // A null attribute is reported through the outcome and nothing is changed; otherwise setText
    // makes the backup.
    return runSolidApi(
        [&](outcome& result) {
            if (attrib)
                attrib->setText(text);
            else
                result = outcome(solidApiFailure);
        },
        {sourcePath, __LINE__});
}
