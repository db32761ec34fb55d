/*
 * Supplies the test attributes and entities, an in-memory text file and ready-made bodies for the
 * save, restore, copy and roll tests. Each entity class writes its own id level first, then its
 * parent's data, then its own fields, and its restore reads them back in the same order. Restoring
 * and copying leave pointers unresolved until fix_pointers runs, and some of those raw values are
 * recorded for tests to look at. MemoryLineFile turns the writes into lines of blank-separated
 * tokens and reads them again. The fixtures at the end build bodies that exercise all of this.
 */
#include "TestEntities.h"

#include <cstring>

// The restore_def objects below are given the addresses of these codes. The starting -1 is also
// what identity returns for a level deeper than the class.
int TST_ATTRIB_TYPE = -1;
int TOKENS_ATTRIB_TYPE = -1;
int DEEP_ATTRIB_TYPE = -1;
int REC_ATTRIB_TYPE = -1;
int TST_ENTITY_TYPE = -1;
int GROUPISH_TYPE = -1;
// Each save of a test class appends itself here before writing anything, so the list shows the
// order in which entities were really saved. Nothing in this code empties it.
std::vector<const ENTITY*> g_save_order;
std::vector<const void*> g_unfixed_pointers;

namespace {
// Records six pointers per attribute in a fixed order: attrib, next, previous, entity, link,
// link2. It must run before fix_pointers replaces the values.
void note_unfixed(const TOKENS_ATTRIB* a)
{
    for (const void* p : {static_cast<const void*>(a->attrib()), static_cast<const void*>(a->next()),
                          static_cast<const void*>(a->previous()), static_cast<const void*>(a->entity()),
                          static_cast<const void*>(a->link), static_cast<const void*>(a->link2)})
        g_unfixed_pointers.push_back(p);
}
}

namespace {
// These list heads are constant-initialised, so they are null before any restore_def constructor
// below runs.
restore_def* TST_ATTRIB_subclasses = nullptr;
restore_def* TOKENS_ATTRIB_subclasses = nullptr;
restore_def* DEEP_ATTRIB_subclasses = nullptr;
restore_def* REC_ATTRIB_subclasses = nullptr;
restore_def* TST_ENTITY_subclasses = nullptr;
restore_def* GROUPISH_subclasses = nullptr;
METHOD_TABLE tst_methods;

// Children first, as the program registers them.
restore_def tokens_def(TST_ATTRIB_subclasses, "tokens", &TOKENS_ATTRIB_TYPE, TOKENS_ATTRIB::restore, TOKENS_ATTRIB_subclasses);
restore_def deep_def(TST_ATTRIB_subclasses, "deep", &DEEP_ATTRIB_TYPE, DEEP_ATTRIB::restore, DEEP_ATTRIB_subclasses);
// REC_ATTRIB has no restore function, so null stands in its place.
restore_def rec_def(TST_ATTRIB_subclasses, "rec", &REC_ATTRIB_TYPE, nullptr, REC_ATTRIB_subclasses);
restore_def tst_def(ATTRIB_subclasses, "tst", &TST_ATTRIB_TYPE, TST_ATTRIB::restore, TST_ATTRIB_subclasses);
restore_def groupish_def(TST_ENTITY_subclasses, "groupish", &GROUPISH_TYPE, GROUPISH::restore, GROUPISH_subclasses);
restore_def tst_entity_def(ENTITY_subclasses, "tstEnt", &TST_ENTITY_TYPE, TST_ENTITY::restore, TST_ENTITY_subclasses);

// Answers for a class at the given depth. Level 0 or the depth itself gives the class's own code,
// a deeper level gives -1, and the rest goes to the parent's answers, which the caller has already
// worked out. With depth 3, level 2 takes the parent's answer for 2, while level -1 takes the
// parent's answer for 0, the parent's own code.
int identity_rule(int level, int code, int depth, int parent_answer_pos, int parent_answer_neg)
{
    if (level == 0 || level == depth)
        return code;
    if (level > depth)
        return -1;
    return level > 0 ? parent_answer_pos : parent_answer_neg;
}
}

// --- TST_ATTRIB ---------------------------------------------------------------------

ENTITY* TST_ATTRIB::make_copy() const
{
    TST_ATTRIB* c = ACIS_NEW TST_ATTRIB;
    *c = *this;
    // This must follow the assignment, which would overwrite whatever it had set in the copy.
    fixup_copy(c);
    return c;
}
// Level 2 is this class's place in the hierarchy. Level 1 is passed to ATTRIB unchanged, while -1
// becomes 0 there, one step up.
int TST_ATTRIB::identity(int level) const
{
    if (level == 0 || level == 2)
        return TST_ATTRIB_TYPE;
    if (level > 2)
        return -1;
    return level > 0 ? ATTRIB::identity(level) : ATTRIB::identity(level + 1);
}
void TST_ATTRIB::save(ENTITY_LIST& list) const
{
    g_save_order.push_back(this);
    save_begin(0);
    save_data(list);
    save_end(list);
}
// Subclasses call this after writing their own id level, so names run from the most derived class
// to the base.
void TST_ATTRIB::save_data(ENTITY_LIST& list) const
{
    write_id_level("tst", 2);
    ATTRIB::save_common(list);
}
void TST_ATTRIB::restore_data() { ATTRIB::restore_common(); }
ENTITY* TST_ATTRIB::restore()
{
    TST_ATTRIB* a = ACIS_NEW TST_ATTRIB;
    a->restore_data();
    return a;
}
// Shared by the copy_data of this class and its subclasses, so the base part is copied in one way
// and each subclass adds only its own fields.
void TST_ATTRIB::copy_step(ENTITY_LIST& list, const TST_ATTRIB* src, pointer_map* pm, int skip, SCAN_TYPE reason)
{
    ATTRIB::copy_common(list, src, pm, skip, reason);
}
ENTITY* TST_ATTRIB::copy_data(ENTITY_LIST& list, pointer_map* pm, logical skip, SCAN_TYPE reason) const
{
    TST_ATTRIB* c = ACIS_NEW TST_ATTRIB;
    c->copy_step(list, this, pm, skip, reason);
    return c;
}
// A mismatch between the method's argument type and the arguments given returns 0 at once, without
// asking the parent. Only a matching call that isn't in the table moves on to ATTRIB.
int TST_ATTRIB::call_method(const METHOD_ID& id, const METHOD_ARGS& args)
{
    if (std::strcmp(id.arg_type(), args.id()) != 0)
        return 0;
    if (MethodFunction f = tst_methods.find(id))
        return f(this, args);
    return ATTRIB::call_method(id, args);
}

// --- TOKENS_ATTRIB -----------------------------------------------------------------

ENTITY* TOKENS_ATTRIB::make_copy() const
{
    TOKENS_ATTRIB* c = ACIS_NEW TOKENS_ATTRIB;
    *c = *this;
    fixup_copy(c);
    return c;
}
int TOKENS_ATTRIB::identity(int level) const
{
    return identity_rule(level, TOKENS_ATTRIB_TYPE, 3, TST_ATTRIB::identity(level), TST_ATTRIB::identity(level + 1));
}
// The fields carry no names in the file, so their order here and in restore must change together.
void TOKENS_ATTRIB::save(ENTITY_LIST& list) const
{
    g_save_order.push_back(this);
    save_begin(0);
    write_id_level("tokens", 3);
    save_data(list);
    write_int(i);
    write_long(l);
    write_short(s);
    write_char(c);
    write_float(f);
    write_real(d);
    write_string(text);
    write_ptr(link, list);
    write_ptr(link2, list);
    write_vector(vec);
    write_position(pos);
    write_logical(flag, "off", "on");
    write_enum(sense, sense_table);
    save_end(list);
}
ENTITY* TOKENS_ATTRIB::restore()
{
    TOKENS_ATTRIB* a = ACIS_NEW TOKENS_ATTRIB;
    a->restore_data();
    a->i = read_int();
    a->l = read_long();
    a->s = read_short();
    a->c = read_char();
    a->f = read_float();
    a->d = read_real();
    // The buffer's size bounds the read, so a longer saved text is cut and stays terminated.
    read_string(a->text, sizeof a->text);
    read_ptr(a->link);
    read_ptr(a->link2);
    a->vec = read_vector();
    a->pos = read_position();
    a->flag = read_logical("off", "on");
    a->sense = static_cast<REVBIT>(read_enum(sense_table));
    // The links were only just read and nothing has fixed them yet.
    note_unfixed(a);
    return a;
}
ENTITY* TOKENS_ATTRIB::copy_data(ENTITY_LIST& list, pointer_map* pm, logical skip, SCAN_TYPE reason) const
{
    TOKENS_ATTRIB* a = ACIS_NEW TOKENS_ATTRIB;
    a->copy_step(list, this, pm, skip, reason);
    a->i = i;
    a->l = l;
    a->s = s;
    a->c = c;
    a->f = f;
    a->d = d;
    std::memcpy(a->text, text, sizeof text);
    // Unlike the plain fields, the links go through copy_ptr with the entity list, and
    // fix_pointers settles them later.
    copy_ptr(a->link, link, list);
    copy_ptr(a->link2, link2, list);
    a->vec = vec;
    a->pos = pos;
    a->flag = flag;
    a->sense = sense;
    note_unfixed(a);
    return a;
}
// The parent's pointers come first, then the two links. A new entity pointer in the class has to
// be added here as well as in save, restore and copy_data.
void TOKENS_ATTRIB::fix_pointers(ENTITY** array, SCAN_TYPE reason)
{
    TST_ATTRIB::fix_pointers(array, reason);
    fix_ptr(array, link);
    fix_ptr(array, link2);
}

// --- DEEP_ATTRIB ---------------------------------------------------------------------

ENTITY* DEEP_ATTRIB::make_copy() const
{
    DEEP_ATTRIB* c = ACIS_NEW DEEP_ATTRIB;
    *c = *this;
    fixup_copy(c);
    return c;
}
int DEEP_ATTRIB::identity(int level) const
{
    // The class is declared at depth 4 though its parent sits at 2. Level 3 therefore goes to
    // TST_ATTRIB, which answers -1 for it.
    return identity_rule(level, DEEP_ATTRIB_TYPE, 4, TST_ATTRIB::identity(level), TST_ATTRIB::identity(level + 1));
}
void DEEP_ATTRIB::save(ENTITY_LIST& list) const
{
    g_save_order.push_back(this);
    save_begin(0);
    write_id_level("deep", 4);
    save_data(list);
    write_int(value);
    save_end(list);
}
ENTITY* DEEP_ATTRIB::restore()
{
    DEEP_ATTRIB* a = ACIS_NEW DEEP_ATTRIB;
    a->restore_data();
    a->value = read_int();
    return a;
}
ENTITY* DEEP_ATTRIB::copy_data(ENTITY_LIST& list, pointer_map* pm, logical skip, SCAN_TYPE reason) const
{
    DEEP_ATTRIB* a = ACIS_NEW DEEP_ATTRIB;
    a->copy_step(list, this, pm, skip, reason);
    a->value = value;
    return a;
}

// --- REC_ATTRIB --------------------------------------------------------------------

ENTITY* REC_ATTRIB::make_copy() const
{
    REC_ATTRIB* c = ACIS_NEW REC_ATTRIB;
    *c = *this;
    fixup_copy(c);
    return c;
}
int REC_ATTRIB::identity(int level) const
{
    return identity_rule(level, REC_ATTRIB_TYPE, 3, TST_ATTRIB::identity(level), TST_ATTRIB::identity(level + 1));
}
// One log serves all REC_ATTRIB objects and lives until the program ends, so a test that wants
// only its own events must clear it first.
std::vector<std::string>& REC_ATTRIB::log()
{
    static std::vector<std::string> entries;
    return entries;
}
// Split, merge and copy add an entry here, but trans and reverse add only to the log. After split,
// trans, copy the log has three entries and this list two, so indices don't match.
std::vector<ENTITY*>& REC_ATTRIB::targets()
{
    static std::vector<ENTITY*> entries;
    return entries;
}
void REC_ATTRIB::split_owner(ENTITY* piece)
{
    // With tag 3 the entry reads "split 3 piece", or "split 3" for a null piece; the null is still
    // pushed to the targets.
    log().push_back("split " + std::to_string(tag) + (piece ? " piece" : ""));
    targets().push_back(piece);
}
void REC_ATTRIB::merge_owner(ENTITY* other, logical deleting)
{
    log().push_back("merge " + std::to_string(tag) + (deleting ? " deleting" : ""));
    targets().push_back(other);
}
void REC_ATTRIB::copy_owner(ENTITY* copy)
{
    log().push_back("copy " + std::to_string(tag));
    targets().push_back(copy);
}
void REC_ATTRIB::trans_owner(const SPAtransf&) { log().push_back("trans " + std::to_string(tag)); }
void REC_ATTRIB::reverse_owner() { log().push_back("reverse " + std::to_string(tag)); }

// --- TST_ENTITY, GROUPISH ------------------------------------------------------------

ENTITY* TST_ENTITY::make_copy() const
{
    TST_ENTITY* c = ACIS_NEW TST_ENTITY;
    *c = *this;
    fixup_copy(c);
    return c;
}
// This class sits directly below ENTITY at depth 1, so only negative levels are passed up, each
// moved one step nearer to 0.
int TST_ENTITY::identity(int level) const
{
    if (level == 0 || level == 1)
        return TST_ENTITY_TYPE;
    if (level > 1)
        return -1;
    return ENTITY::identity(level + 1);
}
void TST_ENTITY::save(ENTITY_LIST& list) const
{
    g_save_order.push_back(this);
    save_begin(0);
    save_data(list);
    save_end(list);
}
void TST_ENTITY::save_data(ENTITY_LIST& list) const
{
    write_id_level("tstEnt", 1);
    ENTITY::save_common(list);
}
void TST_ENTITY::restore_data() { ENTITY::restore_common(); }
ENTITY* TST_ENTITY::restore()
{
    TST_ENTITY* e = ACIS_NEW TST_ENTITY;
    e->restore_data();
    return e;
}
ENTITY* TST_ENTITY::copy_data(ENTITY_LIST& list, pointer_map* pm, logical skip, SCAN_TYPE reason) const
{
    TST_ENTITY* e = ACIS_NEW TST_ENTITY;
    e->copy_common(list, this, pm, skip, reason);
    return e;
}
int TST_ENTITY::lookup(int create) const { return lookup_in(&TST_ENTITY_TYPE, "tstEnt", create); }

ENTITY* GROUPISH::make_copy() const
{
    GROUPISH* c = ACIS_NEW GROUPISH;
    *c = *this;
    fixup_copy(c);
    return c;
}
int GROUPISH::identity(int level) const
{
    return identity_rule(level, GROUPISH_TYPE, 2, TST_ENTITY::identity(level), TST_ENTITY::identity(level + 1));
}
void GROUPISH::save(ENTITY_LIST& list) const
{
    g_save_order.push_back(this);
    save_begin(0);
    write_id_level("groupish", 2);
    save_data(list);
    write_string(name);
    write_ptr(transform_ptr, list);
    save_end(list);
}
ENTITY* GROUPISH::restore()
{
    GROUPISH* g = ACIS_NEW GROUPISH;
    g->restore_data();
    read_string(g->name, sizeof g->name);
    read_ptr(g->transform_ptr);
    // Two raw values per object, recorded before fixing: the attribute first, then the transform.
    g_unfixed_pointers.push_back(g->attrib());
    g_unfixed_pointers.push_back(g->transform_ptr);
    return g;
}
ENTITY* GROUPISH::copy_data(ENTITY_LIST& list, pointer_map* pm, logical skip, SCAN_TYPE reason) const
{
    GROUPISH* g = ACIS_NEW GROUPISH;
    g->copy_common(list, this, pm, skip, reason);
    return g;
}
void GROUPISH::fix_pointers(ENTITY** array, SCAN_TYPE reason)
{
    TST_ENTITY::fix_pointers(array, reason);
    // The state is noted before the transform pointer is changed, so a roll back can bring it
    // back.
    backup();
    fix_ptr(array, transform_ptr, is_TRANSFORM);
}
int GROUPISH::lookup(int create) const { return lookup_in(&GROUPISH_TYPE, "groupish", create); }
// The first call makes a TRANSFORM; later calls change that same object in place, so pointers to
// it stay valid.
void GROUPISH::set_transform(const SPAtransf& t)
{
    backup();
    if (!transform_ptr)
        transform_ptr = ACIS_NEW TRANSFORM(t);
    else
        transform_ptr->set_transform(t);
}

// --- MemoryLineFile ---------------------------------------------------------------------

namespace {
// Callers pass "%.19g", more digits than the 17 that bring a double back exactly. Sign, digits,
// point and exponent together stay well under 64 characters.
std::string fmt(const char* f, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}
}

MemoryLineFile::MemoryLineFile(std::vector<std::string>* lines_out) : out_(lines_out) {}
MemoryLineFile::MemoryLineFile(const std::vector<std::string>& lines_in) : in_(lines_in) {}
// Keeps a last line that no newline ended, which would otherwise be lost. Because of this, the
// caller's vector must outlive the file object.
MemoryLineFile::~MemoryLineFile()
{
    if (out_ && !line_.empty())
        out_->push_back(line_);
}
// Clearing the flag here makes an id written after any value start with a blank rather than a
// hyphen.
void MemoryLineFile::put(const std::string& s)
{
    line_ += s;
    last_was_id_ = false;
}
void MemoryLineFile::write_logical(logical v, const char* f, const char* t) { put(std::string(" ") + (v ? t : f)); }
void MemoryLineFile::write_enum(int v, const enum_table& table) { put(std::string(" ") + table.string(v)); }
void MemoryLineFile::write_char(char c) { put(std::string(" ") + c); }
void MemoryLineFile::write_short(short v) { put(" " + std::to_string(v)); }
void MemoryLineFile::write_long(long v) { put(" " + std::to_string(v)); }
void MemoryLineFile::write_float(float v) { put(fmt(" %.19g", v)); }
void MemoryLineFile::write_double(double v) { put(fmt(" %.19g", v)); }
void MemoryLineFile::write_string(const char* text) { write_string(text, static_cast<long>(std::strlen(text))); }
// The length goes before the text, so blanks and # inside it can't be taken for separators: "group
// name" becomes " 10 group name".
void MemoryLineFile::write_string(const char* text, long length)
{
    put(" " + std::to_string(length) + " " + std::string(text, static_cast<std::size_t>(length)));
}
void MemoryLineFile::write_position(const SPAposition& p) { put(fmt(" %.19g", p.x()) + fmt(" %.19g", p.y()) + fmt(" %.19g", p.z())); }
void MemoryLineFile::write_vector(const SPAvector& v) { put(fmt(" %.19g", v.x()) + fmt(" %.19g", v.y()) + fmt(" %.19g", v.z())); }
void MemoryLineFile::write_pointer(long index) { put(" $" + std::to_string(index)); }
void MemoryLineFile::write_header(int version, int records, int entities, int flags)
{
    ++header_writes;
    const std::string h = std::to_string(version) + " " + std::to_string(records) + " " + std::to_string(entities) + " " + std::to_string(flags);
    if (header_written_)
        (*out_)[0] = h;
    else
        out_->insert(out_->begin(), h);
    header_written_ = true;
}
// Ids written in a row are joined: "tokens" then "tst" gives " tokens-tst", one token when read
// back. The level isn't written.
void MemoryLineFile::write_id(const char* name, int)
{
    line_ += (last_was_id_ ? "-" : " ") + std::string(name);
    last_was_id_ = true;
}
// Nothing is written, and read_sequence correspondingly takes no token and returns -1.
void MemoryLineFile::write_sequence(long) {}
void MemoryLineFile::write_newline(int)
{
    out_->push_back(line_);
    line_.clear();
    last_was_id_ = false;
}
void MemoryLineFile::write_terminator()
{
    put(" #");
    write_newline(0);
}
void MemoryLineFile::write_subtype_start() { put(" {"); }
void MemoryLineFile::write_subtype_end() { put(" }"); }
void MemoryLineFile::write_unknown_entity(const char*) { put(" unknown"); }

// Moves past finished and empty lines to the next unread character, and returns false once the
// input is used up.
bool MemoryLineFile::next_char_line()
{
    while (line_no_ < in_.size() && pos_ >= in_[line_no_].size()) {
        ++line_no_;
        pos_ = 0;
    }
    return line_no_ < in_.size();
}
// Skips blanks, across lines if need be, then takes characters up to the next blank or the line's
// end, so a token never spans two lines. At the end of input it returns an empty string, which the
// number readers turn into 0.
std::string MemoryLineFile::token()
{
    for (;;) {
        if (!next_char_line())
            return std::string();
        if (in_[line_no_][pos_] == ' ')
            ++pos_;
        else
            break;
    }
    const std::string& l = in_[line_no_];
    const std::size_t start = pos_;
    while (pos_ < l.size() && l[pos_] != ' ')
        ++pos_;
    return l.substr(start, pos_ - start);
}
// Only the true word is compared, so any other token, including an empty one, reads as false.
logical MemoryLineFile::read_logical(const char*, const char* t) { return token() == t; }
int MemoryLineFile::read_enum(const enum_table& table) { return table.value(token().c_str()); }
char MemoryLineFile::read_char()
{
    const std::string t = token();
    return t.empty() ? 0 : t[0];
}
short MemoryLineFile::read_short() { return static_cast<short>(std::atoi(token().c_str())); }
long MemoryLineFile::read_long() { return std::atol(token().c_str()); }
float MemoryLineFile::read_float() { return std::strtof(token().c_str(), nullptr); }
double MemoryLineFile::read_double() { return std::strtod(token().c_str(), nullptr); }
// Stores at most size - 1 characters but moves past the whole saved length, so the next token is
// found even after a cut. For " 10 group name" and size 5, buf gets "grou", the position moves on
// by 10 and the result is 4.
int MemoryLineFile::read_string(char* buf, int size)
{
    const long len = std::atol(token().c_str());
    ++pos_;  // the blank after the length
    std::memset(buf, 0, static_cast<std::size_t>(size));
    const std::string& l = in_[line_no_];
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(len), static_cast<std::size_t>(size - 1));
    l.copy(buf, n, pos_);
    pos_ += static_cast<std::size_t>(len);
    return static_cast<int>(n);
}
// An empty string gives null and length 0. Otherwise the caller gets a new array with its
// terminator, holding at most 4095 characters.
char* MemoryLineFile::read_string(int& length)
{
    char buf[4096];
    length = read_string(buf, sizeof buf);
    if (length == 0)
        return nullptr;
    char* block = ACIS_NEW char[static_cast<std::size_t>(length) + 1];
    std::memcpy(block, buf, static_cast<std::size_t>(length) + 1);
    return block;
}
SPAposition MemoryLineFile::read_position()
{
    // Separate declarators are read from left to right; as constructor arguments the three reads
    // could happen in any order.
    const double x = read_double(), y = read_double(), z = read_double();
    return SPAposition(x, y, z);
}
SPAvector MemoryLineFile::read_vector()
{
    const double x = read_double(), y = read_double(), z = read_double();
    return SPAvector(x, y, z);
}
long MemoryLineFile::read_pointer()
{
    // Skips the $ sign, so "$5" gives 5 and "$-1" gives -1, the same value as for a missing or
    // one-character token.
    const std::string t = token();
    return t.size() > 1 ? std::atol(t.c_str() + 1) : -1;
}
logical MemoryLineFile::read_header(int& version, int& records, int& entities, int& flags)
{
    version = static_cast<int>(read_long());
    records = static_cast<int>(read_long());
    entities = static_cast<int>(read_long());
    flags = static_cast<int>(read_long());
    return TRUE;
}
// Returns the token's full length even when buf held only part of it. A joined name such as
// "tokens-tst" arrives whole.
int MemoryLineFile::read_id(char* buf, int size)
{
    const std::string t = token();
    std::snprintf(buf, static_cast<std::size_t>(size), "%s", t.c_str());
    return static_cast<int>(t.size());
}
long MemoryLineFile::read_sequence() { return -1; }
logical MemoryLineFile::read_subtype_start() { return token() == "{"; }
logical MemoryLineFile::read_subtype_end() { return token() == "}"; }
int MemoryLineFile::read_unknown_entity()
{
    token();
    return 0;
}

// --- fixtures ------------------------------------------------------------------------

BODY* make_unit_cube()
{
    // The bits of a corner's index are its coordinates, x lowest: corner 5 is binary 101, so it
    // stands at (1, 0, 1).
    VERTEX* v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = ACIS_NEW VERTEX(ACIS_NEW APOINT(i & 1, (i >> 1) & 1, (i >> 2) & 1));
    struct Side {
        int corner[4];
        SPAvector normal;
    };
    // Corners run anticlockwise seen from outside, matching the normal. Two faces that share an
    // edge therefore walk it in opposite directions, which the lookup below relies on.
    const Side sides[6] = {
        {{0, 2, 3, 1}, SPAvector(0, 0, -1)},
        {{4, 5, 7, 6}, SPAvector(0, 0, 1)},
        {{0, 1, 5, 4}, SPAvector(0, -1, 0)},
        {{2, 6, 7, 3}, SPAvector(0, 1, 0)},
        {{0, 4, 6, 2}, SPAvector(-1, 0, 0)},
        {{1, 3, 7, 5}, SPAvector(1, 0, 0)},
    };
    EDGE* edges[8][8] = {};
    FACE* faces[6];
    for (int f = 0; f < 6; ++f) {
        COEDGE* first = nullptr;
        COEDGE* prev = nullptr;
        for (int k = 0; k < 4; ++k) {
            const int a = sides[f].corner[k], b = sides[f].corner[(k + 1) % 4];
            REVBIT sense = FORWARD;
            EDGE* e = edges[a][b];
            // An edge is stored under the direction of its first use. Side 0 makes 2 to 3; side 3
            // later walks 3 to 2, finds edges[2][3] and takes it reversed, so the cube gets 12
            // edges rather than 24.
            if (!e && edges[b][a]) {
                e = edges[b][a];
                sense = REVERSED;
            }
            if (!e) {
                const SPAposition pa = v[a]->geometry()->coords(), pb = v[b]->geometry()->coords();
                e = ACIS_NEW EDGE(v[a], v[b], ACIS_NEW STRAIGHT(pa, normalise(pb - pa)));
                edges[a][b] = e;
                for (VERTEX* end : {v[a], v[b]}) {
                    // The vertex is searched first, so an edge it already lists isn't added twice.
                    bool listed = false;
                    for (int i = 0; end->edge(i); ++i)
                        listed = listed || end->edge(i) == e;
                    if (!listed)
                        end->add_edge(e);
                }
            }
            // Each coedge is chained to the one before, and the fourth is also given the first,
            // which closes the ring.
            COEDGE* c = ACIS_NEW COEDGE(e, sense, prev, k == 3 ? first : nullptr);
            if (!first)
                first = c;
            prev = c;
        }
        const SPAposition root = v[sides[f].corner[0]]->geometry()->coords();
        faces[f] = ACIS_NEW FACE(ACIS_NEW LOOP(first), nullptr, ACIS_NEW PLANE(root, sides[f].normal), FORWARD);
    }
    // The shell is given only faces[0] and reaches the others through this chain.
    for (int f = 0; f < 5; ++f)
        faces[f]->set_next(faces[f + 1]);
    return ACIS_NEW BODY(ACIS_NEW LUMP(ACIS_NEW SHELL(faces[0])));
}

ENTITY_LIST make_every_kind()
{
    // The order of the list matters: make_every_token_list takes entry 0 and casts it to BODY, so
    // the cube must stay first.
    ENTITY_LIST list;
    BODY* cube = make_unit_cube();
    list.add(cube);

    // A wire body holding one full circle in its shell.
    VERTEX* v = ACIS_NEW VERTEX(ACIS_NEW APOINT(2, 0, 0));
    // Centre (1, 0, 0) plus the major axis (1, 0, 0) gives (2, 0, 0), where v stands; using v for
    // both ends closes the circle.
    EDGE* circle = ACIS_NEW EDGE(v, v, ACIS_NEW ELLIPSE(SPAposition(1, 0, 0), SPAunit_vector(0, 0, 1), SPAvector(1, 0, 0), 1.0));
    COEDGE* c = ACIS_NEW COEDGE(circle, FORWARD, nullptr, nullptr);
    SHELL* ws = ACIS_NEW SHELL(nullptr, ACIS_NEW SUBSHELL, nullptr);
    ws->set_wire(ACIS_NEW WIRE(c));
    BODY* wire_body = ACIS_NEW BODY(ACIS_NEW LUMP(ws));
    list.add(wire_body);

    // Curved surfaces, an intcurve edge, a body-level wire and a transform.
    SPAposition net[16];
    // Integer division gives the row and the remainder the column, so i = 6 lands at x = 1, y = 2.
    for (int i = 0; i < 16; ++i)
        net[i] = SPAposition(i / 4, i % 4, 0.1 * i);
    // Each constructor takes the next face, so the chain is built from its end and f1 becomes the
    // head handed to the shell.
    FACE* f4 = ACIS_NEW FACE(nullptr, nullptr, ACIS_NEW SPLINE(net), REVERSED);
    FACE* f3 = ACIS_NEW FACE(nullptr, f4, ACIS_NEW TORUS(SPAposition(0, 0, 5), SPAunit_vector(0, 1, 0), 3, 0.5), FORWARD);
    FACE* f2 = ACIS_NEW FACE(nullptr, f3, ACIS_NEW SPHERE(SPAposition(1, 2, 3), 0.75), FORWARD);
    FACE* f1 = ACIS_NEW FACE(nullptr, f2, ACIS_NEW CONE(SPAposition(0, 0, 0), SPAunit_vector(0, 0, 1), SPAvector(0.3, 0, 0), 1.0, 0.6, 0.8), FORWARD);
    f1->set_sides(DOUBLE_SIDED);
    VERTEX* a = ACIS_NEW VERTEX(ACIS_NEW APOINT(0, 0, 0));
    VERTEX* b = ACIS_NEW VERTEX(ACIS_NEW APOINT(1, 1, 1));
    EDGE* ie = ACIS_NEW EDGE(a, b, ACIS_NEW INTCURVE, FORWARD, 9, SPAinterval(0.25, 0.5));
    BODY* curved = ACIS_NEW BODY(ACIS_NEW LUMP(ACIS_NEW SHELL(f1)));
    curved->set_wire(ACIS_NEW WIRE(ACIS_NEW COEDGE(ie, REVERSED, nullptr, nullptr)));
    curved->set_transform(ACIS_NEW TRANSFORM(rotate_transf(0.5, SPAvector(1, 2, 3)) * translate_transf(SPAvector(0.1, 0.2, 0.3))));
    list.add(curved);

    // Free-standing geometry and a plain attribute.
    list.add(ACIS_NEW PCURVE);
    list.add(ACIS_NEW ATTRIB(curved));
    return list;
}

outcome make_every_token_list(EveryTokenList& made)
{
    return in_bracket([&] {
        made.list = make_every_kind();
        BODY* cube = static_cast<BODY*>(made.list[0]);
        made.tokens = ACIS_NEW TOKENS_ATTRIB(cube);
        made.tokens->i = -123456;
        // Needs more than 32 bits, so this relies on a 64-bit long.
        made.tokens->l = 9876543210L;
        made.tokens->s = -321;
        made.tokens->c = 'Q';
        made.tokens->f = 123456.789f;
        made.tokens->d = 0.1;
        // The double blank and the # would break plain token reading; only the saved length brings
        // them back.
        std::strcpy(made.tokens->text, "with blanks  and # hash");
        made.tokens->link = cube->lump()->shell()->face()->next();
        made.group = ACIS_NEW GROUPISH;  // not in the list: dragged in by the pointer
        std::strcpy(made.group->name, "group name");
        made.group->set_transform(rotate_transf(1.0, SPAvector(0, 0, 1)));
        made.tokens->link2 = made.group;
        // These values strain the text form: a fraction with no exact decimal end, very small and
        // very large magnitudes, and below a negative zero and the smallest positive double.
        made.tokens->vec = SPAvector(1.0 / 3, -2e-300, 1e300);
        made.tokens->pos = SPAposition(M_PI, -0.0, 5e-324);
        made.tokens->flag = TRUE;
        made.tokens->sense = REVERSED;
        TOKENS_ATTRIB* empty = ACIS_NEW TOKENS_ATTRIB(cube->lump()->shell()->face());
        empty->f = 0.1f;
        // No terminator is written here, so the byte after the 2047 letters must already be zero.
        std::memset(empty->text, 'z', 2047);
        ACIS_NEW DEEP_ATTRIB(cube, 42);
        made.free_attrib = ACIS_NEW DEEP_ATTRIB(nullptr, 7);
        // It has no owner that could lead to it, so it has to be listed itself.
        made.list.add(made.free_attrib);
    });
}
