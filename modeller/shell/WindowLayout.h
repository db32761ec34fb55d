#pragma once
// Where a model's windows were: the window layout file (".lwk") beside the
// model, lines of a key, a comma and a value between "startWorkspaceSettings"
// and "endWorkspaceSettings". Writes replace the file whole; when the model's
// folder cannot take it, the temporary folder (TEMP, TMPDIR, /tmp) is used,
// without following a symbolic link there.

#include <map>
#include <string>
#include <vector>

struct WindowList {
    std::vector<int> x, y, width, height;
    std::vector<float> zoom;
    void clear();
    // Drops the values of an entry that was not read whole.
    void dropIncomplete();
    std::size_t size() const { return x.size(); }
    // Entry `index`; an index beyond the lists appends one entry.
    void set(std::size_t index, int x, int y, int width, int height, float zoom);
};

struct WindowLayout {
    std::string file;
    int posX3D = 0, posY3D = 0, sizeX3D = 400, sizeY3D = 400;
    int splitterTopProp = 300, splitterBottomProp = 100;
    int showingPlan = 0;
    float floorXPos = 0, floorYPos = 0, floorZPos = 0, floorZoom = 0;
    bool floorShowPhotos = false, floorShowScans = true, floorShowNames = false;
    WindowList windows2D, bubbles;

    bool save() const;
    // True when the end marker was read; the values read so far stay either way.
    bool load(const std::string& path);
    // The lines of the file (each ended by a carriage return and a line feed).
    std::string text() const;
    // Reads the lines of a file; true when the end marker was met.
    bool parse(const std::string& text);
};

// The model file name with its extension replaced by ".lwk" (appended without one).
std::string layoutFileName(const std::string& modelFile);
// The folder for files that cannot go beside their model: TEMP, else TMPDIR,
// else /tmp, with a trailing separator.
std::string temporaryFolder();

// What a new layout starts from: the workspace's scroll position and visible
// size, and the options' default window sizes.
struct LayoutDefaults {
    int scrollX = 0, scrollY = 0, visibleWidth = 0, visibleHeight = 0;
    int sizeX3D = 400, sizeY3D = 400;
    int size2DX = 630, size2DY = 270, zoom2D = 16;
    int bubbleX = 400, bubbleY = 400, bubbleZoom = 1;
};

// The layouts of the models opened in this run, keyed by the model's full
// file name (two models of one name in different folders keep their own).
class WorkspaceSettings {
public:
    // Makes the layout of that model current, reading or creating its file.
    WorkspaceSettings& select(const std::string& modelFile, const LayoutDefaults& defaults);
    WindowLayout* current() { return current_; }
    std::size_t size() const { return layouts_.size(); }

    bool getWindow3D(int& x, int& y, int& width, int& height) const;
    bool setWindow3D(int x, int y, int width, int height);
    bool getSplitter(int& top, int& bottom) const;
    bool setSplitter(int top, int bottom);
    bool getPlanFlags(bool& photos, bool& scans, bool& names) const;
    bool getPlan(int& showing, float& x, float& y, float& z, float& zoom) const;
    bool setPlan(int showing, bool photos, bool scans, bool names);
    bool setWindow2D(int index, int x, int y, int width, int height, float zoom);
    bool setBubble(int index, int x, int y, int width, int height, float zoom);

private:
    std::map<std::string, WindowLayout> layouts_;
    WindowLayout* current_ = nullptr;
};
