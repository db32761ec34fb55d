/*
 * Keeps window positions, sizes and zooms per model in memory and mirrors them to a small text
 * file. WorkspaceSettings::select builds a layout from defaults, lets load and parse overwrite
 * what the file holds, and makes it current. The setters then change that layout and save it at
 * once, while the getters only copy from it. Both answer false until a model has been selected. A
 * list entry is spread over five parallel vectors, so code that touches one of them must keep all
 * five at one length.
 */
#include "WindowLayout.h"

#include <core/NativePath.h>
#include <core/ReplaceFile.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Accepts both kinds of separator; a path without one is returned whole.
std::string fileNamePart(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A fallback name in the temporary folder, or empty when it is a symbolic
// link (or anything but a plain file): nothing there is followed.
std::string temporaryCopy(const std::string& file)
{
    const std::string name = temporaryFolder() + fileNamePart(file);
    struct stat info;
    // lstat looks at the link itself, where stat would report its target. A name that does not
    // exist yet passes, so that a first save can create it.
    if (::lstat(nativePath(name).c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return {};
    return name;
}

bool isReadableFile(const std::string& name)
{
    // Without O_NONBLOCK, opening a named pipe that has no writer would wait forever.
    const int fd = ::open(nativePath(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info;
    // Asking the open descriptor describes the very file that was opened, even if the name is
    // replaced meanwhile.
    const bool plain = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return plain;
}

int toInt(const std::string& text)
{
    // The C conversion, clamped instead of undefined beyond int.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // Where long has 64 bits, "3000000000" becomes 2147483647. Text that does not start with a
    // number gives 0.
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN
                                                       : static_cast<int>(value);
}

// strtod takes its decimal separator from the C locale: with a comma locale in force, "1.5" would
// be read as 1.
float toFloat(const std::string& text) { return static_cast<float>(std::strtod(text.c_str(), nullptr)); }

}  // namespace

void WindowList::clear()
{
    x.clear();
    y.clear();
    width.clear();
    height.clear();
    zoom.clear();
}

// Cuts every list to the shortest one: three x values beside two zooms leave two entries.
void WindowList::dropIncomplete()
{
    // A window is only usable with all five values; the lists stay of one length.
    const std::size_t n = std::min({x.size(), y.size(), width.size(), height.size(), zoom.size()});
    x.resize(n);
    y.resize(n);
    width.resize(n);
    height.resize(n);
    zoom.resize(n);
}

void WindowList::set(std::size_t index, int px, int py, int w, int h, float z)
{
    // The new entry goes to the end, not to the asked index: with one entry present, index 5
    // creates entry 1. Checking all five lists keeps the assignments below within bounds.
    if (index >= x.size() || index >= y.size() || index >= width.size() || index >= height.size() ||
        index >= zoom.size()) {
        x.push_back(px);
        y.push_back(py);
        width.push_back(w);
        height.push_back(h);
        zoom.push_back(z);
        return;
    }
    x[index] = px;
    y[index] = py;
    width[index] = w;
    height[index] = h;
    zoom[index] = z;
}

std::string temporaryFolder()
{
    // TEMP wins over TMPDIR, and a variable set to nothing counts as not set. The separator is
    // added so that callers can append a file name directly.
    for (const char* variable : {"TEMP", "TMPDIR"})
        if (const char* value = std::getenv(variable); value && *value) {
            std::string dir = value;
            if (dir.back() != '/' && dir.back() != '\\')
                dir += '/';
            return dir;
        }
    return "/tmp/";
}

std::string layoutFileName(const std::string& modelFile)
{
    const std::size_t slash = modelFile.find_last_of("/\\");
    const std::size_t dot = modelFile.find_last_of('.');
    // A dot before the last separator belongs to a folder, not to an extension: "/jobs.v2/plant"
    // becomes "/jobs.v2/plant.lwk", while "/jobs/plant.dat" becomes "/jobs/plant.lwk".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return modelFile + ".lwk";
    return modelFile.substr(0, dot) + ".lwk";
}

// The key names must match those in parse, which skips a key it does not know without reporting
// it.
std::string WindowLayout::text() const
{
    std::ostringstream out;
    const char* end = "\r\n";
    out << "startWorkspaceSettings" << end;
    out << "posX3D," << posX3D << end << "posY3D," << posY3D << end << "sizeX3D," << sizeX3D << end << "sizeY3D,"
        << sizeY3D << end << "splitterTopProp," << splitterTopProp << end << "splitterBottomProp,"
        << splitterBottomProp << end << "showingPlan," << showingPlan << end;
    out << "floorXPos," << floorXPos << end << "floorYPos," << floorYPos << end << "floorZPos," << floorZPos << end
        << "floorZoom," << floorZoom << end;
    out << "floorShowPhotos," << (floorShowPhotos ? 1 : 0) << end << "floorShowScans," << (floorShowScans ? 1 : 0)
        << end << "floorShowNames," << (floorShowNames ? 1 : 0) << end;
    // Entries carry no index. parse appends values in the order it meets them, so an entry's place
    // in the file is its index when read back.
    auto list = [&](const WindowList& l, const char* suffix) {
        for (std::size_t i = 0; i < l.size(); ++i)
            out << "posX" << suffix << "," << l.x[i] << end << "posY" << suffix << "," << l.y[i] << end << "sizeX"
                << suffix << "," << l.width[i] << end << "sizeY" << suffix << "," << l.height[i] << end << "zoom"
                << suffix << "," << l.zoom[i] << end;
    };
    list(windows2D, "2D");
    list(bubbles, "Bubble");
    out << "endWorkspaceSettings" << end;
    return out.str();
}

bool WindowLayout::save() const
{
    // Built once, so that both attempts below write the same bytes.
    const std::string content = text();
    auto write = [&](const std::string& name, ReplaceFile::LinkHandling links) {
        ReplaceFile out(name, false, links);
        if (!out.isOpen())
            return false;
        out.out() << content;
        return out.commit();
    };
    if (write(file, ReplaceFile::FollowLinks))
        return true;
    // The copy in the temporary folder is read only while the model's own
    // file cannot be; beside a readable one it would never be read again, and
    // the save would be lost while it reported success.
    if (isReadableFile(file))
        return false;
    const std::string fallback = temporaryCopy(file);
    // Anyone may plant a link in the temporary folder between the check and
    // the write: the replace itself refuses to follow one.
    return !fallback.empty() && write(fallback, ReplaceFile::RefuseLinks);
}

// The two lists start empty, but the single values keep what they held, so a key absent from the
// file leaves the default set by select. A single value that appears twice takes the last one,
// whereas each repeated list key adds an element.
bool WindowLayout::parse(const std::string& content)
{
    windows2D.clear();
    bubbles.clear();
    std::size_t start = 0;
    while (start < content.size()) {
        // A last line without a line feed is still read: it ends at the content's end, and the
        // next start then lies beyond it and stops the loop.
        std::size_t endOfLine = content.find('\n', start);
        if (endOfLine == std::string::npos)
            endOfLine = content.size();
        std::string line = content.substr(start, endOfLine - start);
        start = endOfLine + 1;
        // Lines ended by a line feed alone are accepted as well.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Anything after the marker is ignored.
        if (line == "endWorkspaceSettings") {
            windows2D.dropIncomplete();
            bubbles.dropIncomplete();
            return true;
        }
        const std::size_t comma = line.find(',');
        // Exactly one comma is required, so a number written with a decimal comma, as in
        // "floorZoom,1,5", drops its whole line and the old value stays.
        if (comma == std::string::npos || line.find(',', comma + 1) != std::string::npos)
            continue;  // the start marker, and every line that is not key,value
        const std::string key = line.substr(0, comma);
        const std::string value = line.substr(comma + 1);
        struct IntKey {
            const char* key;
            int* member;
        };
        // The table points into this very layout, so a match writes straight to the member.
        const IntKey ints[] = {{"posX3D", &posX3D},
                               {"posY3D", &posY3D},
                               {"sizeX3D", &sizeX3D},
                               {"sizeY3D", &sizeY3D},
                               {"splitterTopProp", &splitterTopProp},
                               {"splitterBottomProp", &splitterBottomProp},
                               {"showingPlan", &showingPlan}};
        bool matched = false;
        for (const IntKey& k : ints)
            if (key == k.key) {
                *k.member = toInt(value);
                matched = true;
            }
        if (matched)
            continue;
        if (key == "floorXPos") floorXPos = toFloat(value);
        else if (key == "floorYPos") floorYPos = toFloat(value);
        else if (key == "floorZPos") floorZPos = toFloat(value);
        else if (key == "floorZoom") floorZoom = toFloat(value);
        else if (key == "floorShowPhotos") floorShowPhotos = toInt(value) != 0;
        else if (key == "floorShowScans") floorShowScans = toInt(value) != 0;
        else if (key == "floorShowNames") floorShowNames = toInt(value) != 0;
        else if (key == "posX2D") windows2D.x.push_back(toInt(value));
        else if (key == "posY2D") windows2D.y.push_back(toInt(value));
        else if (key == "sizeX2D") windows2D.width.push_back(toInt(value));
        else if (key == "sizeY2D") windows2D.height.push_back(toInt(value));
        else if (key == "zoom2D") windows2D.zoom.push_back(toFloat(value));
        else if (key == "posXBubble") bubbles.x.push_back(toInt(value));
        else if (key == "posYBubble") bubbles.y.push_back(toInt(value));
        else if (key == "sizeXBubble") bubbles.width.push_back(toInt(value));
        else if (key == "sizeYBubble") bubbles.height.push_back(toInt(value));
        else if (key == "zoomBubble") bubbles.zoom.push_back(toFloat(value));
    }
    // The content ended before its marker. Whole entries are kept, and false lets select write the
    // file anew.
    windows2D.dropIncomplete();
    bubbles.dropIncomplete();
    return false;
}

namespace {

// A layout file is small: anything beyond 1 MB is not one of ours. The
// temporary folder's copy is opened without following a symbolic link; the
// model's own folder may hold a link the user made.
bool readLayoutFile(const std::string& name, bool followLink, std::string& content)
{
    // O_NOFOLLOW makes the open itself fail on a link, leaving no gap between a check and the
    // open. It covers only the last part of the path.
    const int fd = ::open(nativePath(name).c_str(), O_RDONLY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return false;
    struct stat info;
    // A folder can be opened for reading too, so the type has to be checked.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    char buffer[4096];
    ssize_t got = 0;
    // The size is tested before each read, so the buffer stops growing at about 1 MB. A read error
    // leaves got at -1, which makes the result false.
    while (content.size() < (1u << 20) && (got = ::read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return got >= 0;
}

}  // namespace

bool WindowLayout::load(const std::string& path)
{
    file = path;
    std::string content;
    if (!readLayoutFile(path, true, content)) {
        // readLayoutFile appends, so bytes from a read that failed midway must not precede the
        // copy's text.
        content.clear();
        const std::string fallback = temporaryCopy(path);
        if (fallback.empty() || !readLayoutFile(fallback, false, content))
            return false;
        // Later saves go to the copy that supplied the values.
        file = fallback;
    }
    return parse(content);
}

// A model already selected in this run gets its layout from memory: the file is not read again and
// the defaults are ignored.
WorkspaceSettings& WorkspaceSettings::select(const std::string& modelFile, const LayoutDefaults& d)
{
    auto it = layouts_.find(modelFile);
    if (it != layouts_.end()) {
        current_ = &it->second;
        return *this;
    }
    WindowLayout layout;
    layout.file = layoutFileName(modelFile);
    layout.posX3D = d.scrollX;
    layout.posY3D = d.scrollY;
    layout.sizeX3D = d.sizeX3D;
    layout.sizeY3D = d.sizeY3D;
    // The 2D window and the bubble view start where the visible area has more room.
    const bool right = d.visibleHeight - layout.sizeY3D < d.visibleWidth - layout.sizeX3D;
    // With a visible area of 1000 x 700 and a 3D window of 400 x 400, 600 columns are free on the
    // right and 300 rows below, so the others start at (400, 0). Equal room puts them below, at
    // (0, 400).
    const int x = right ? layout.sizeX3D : 0;
    const int y = right ? 0 : layout.sizeY3D;
    // On an empty list index 0 appends, which creates the first entry. If the file can be read,
    // parse clears it and puts the file's entries in its place.
    layout.windows2D.set(0, x, y, d.size2DX, d.size2DY, static_cast<float>(d.zoom2D));
    layout.bubbles.set(0, x, y, d.bubbleX, d.bubbleY, static_cast<float>(d.bubbleZoom));
    const std::string own = layout.file;
    // Failure covers a missing file and one without its end marker. load may have switched to the
    // temporary copy, so the model's own name is put back before saving. The result of that save
    // is not used: the layout serves this run even if it could not be written.
    if (!layout.load(own)) {
        layout.file = own;
        layout.save();
    }
    // Elements of a std::map stay where they are when others are inserted, so the pointer survives
    // later selects.
    current_ = &layouts_.emplace(modelFile, std::move(layout)).first->second;
    return *this;
}

// On false the arguments are left untouched, as in the other getters.
bool WorkspaceSettings::getWindow3D(int& x, int& y, int& width, int& height) const
{
    if (!current_)
        return false;
    x = current_->posX3D;
    y = current_->posY3D;
    width = current_->sizeX3D;
    height = current_->sizeY3D;
    return true;
}

// False means either that no model is selected or that the save failed; in the second case the new
// values still hold in memory. The other setters behave alike.
bool WorkspaceSettings::setWindow3D(int x, int y, int width, int height)
{
    if (!current_)
        return false;
    current_->posX3D = x;
    current_->posY3D = y;
    current_->sizeX3D = width;
    current_->sizeY3D = height;
    return current_->save();
}

bool WorkspaceSettings::getSplitter(int& top, int& bottom) const
{
    if (!current_)
        return false;
    top = current_->splitterTopProp;
    bottom = current_->splitterBottomProp;
    return true;
}

bool WorkspaceSettings::setSplitter(int top, int bottom)
{
    if (!current_)
        return false;
    current_->splitterTopProp = top;
    current_->splitterBottomProp = bottom;
    return current_->save();
}

bool WorkspaceSettings::getPlanFlags(bool& photos, bool& scans, bool& names) const
{
    if (!current_)
        return false;
    photos = current_->floorShowPhotos;
    scans = current_->floorShowScans;
    names = current_->floorShowNames;
    return true;
}

bool WorkspaceSettings::getPlan(int& showing, float& x, float& y, float& z, float& zoom) const
{
    if (!current_)
        return false;
    showing = current_->showingPlan;
    x = current_->floorXPos;
    y = current_->floorYPos;
    z = current_->floorZPos;
    zoom = current_->floorZoom;
    return true;
}

// The floor's position and zoom are not arguments here; they keep their values and are written out
// again with the flags.
bool WorkspaceSettings::setPlan(int showing, bool photos, bool scans, bool names)
{
    if (!current_)
        return false;
    current_->showingPlan = showing;
    current_->floorShowPhotos = photos;
    current_->floorShowScans = scans;
    current_->floorShowNames = names;
    return current_->save();
}

bool WorkspaceSettings::setWindow2D(int index, int x, int y, int width, int height, float zoom)
{
    // A negative index must be refused before the cast: -1 would turn into a huge index and append
    // an entry.
    if (!current_ || index < 0)
        return false;
    current_->windows2D.set(static_cast<std::size_t>(index), x, y, width, height, zoom);
    return current_->save();
}

bool WorkspaceSettings::setBubble(int index, int x, int y, int width, int height, float zoom)
{
    if (!current_ || index < 0)
        return false;
    current_->bubbles.set(static_cast<std::size_t>(index), x, y, width, height, zoom);
    return current_->save();
}
