#pragma once
// The base of every modelled object that owns one kernel body: the body
// carries its node pointer (host node, parent group, fit type, name), its
// features (colour, parameters, disabled bit), its catalogue key string and
// its connectors, so that the object survives saving, undo and redo.

#include "ThreeDEntity.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

class ATTRIB_NODE_PTR;
class BendSolver;
class StandardComponent;
class FACE;
class Matrix;
class StandardComponent;

// A coordinate placeholder of a macro text: "%n" is replaced by the placed
// position (code 0), the placed direction (code -1) or the position followed
// by a code line (any other code).
struct MacroPlaceholder {
    int number = 0;
    Vector position;
    int code = 0;
};

class Global3DEntity : public ThreeDEntity {
public:
    // The view library draws it.
    friend int drawSolidObject(Global3DEntity&);
    friend void drawSolidObjectGeometry(Global3DEntity&, int);
    friend void compileSolidObjectWires(Global3DEntity&);

    explicit Global3DEntity(RotVkNode* hostNode);
    Global3DEntity(RotVkNode* hostNode, ThreeDEntity* parent);
    // mode 1: a new object (node pointer attached); other modes: rebuilt from
    // a stored body (name and disabled state read back).
    Global3DEntity(BODY* body, RotVkNode* hostNode, int mode);
    // Rebuilt from a stored body: fit type and name from its node pointer.
    Global3DEntity(BODY* body, RotVkNode* hostNode);
    ~Global3DEntity() override;

    // ---- overrides of the entity interface -----------------------------------
    int getPopUpMenuCode() override;
    void centreInView() override;
    void matchSearchTerms() override;
    void drawGeometry(int value) override;
    void draw() override;
    int collectSelected(int fitType, ThreeDEntity** array, int& count) override;
    int transformGeometry(const Vector& rotation, const Vector& translation) override;
    int deleteDisplayLists() override;
    int collectExportBody(ENTITY_LIST& list) override;
    ThreeDEntity* findByAcisEntity(const ENTITY* entity) override;
    BODY* getExportBody() override;
    SPAtransf getTransform() override;
    int getMatrix(double out[16]) override;
    ENTITY* getAcisEntity() override;
    void reparent(RotVkNode* node, ThreeDEntity* parent, ThreeDEntity* entity) override;
    int createTreeItem(RotVkNode* node) override;
    void addToFrom3D() override;
    int attachToNode(RotVkNode* node, const SPAtransf* transform) override;
    int checkBody(RotVkNode* node) override;
    void setName(const char* text) override;
    const char* getName() const override;
    void setType(int fitType) override;
    int getType() const override;
    void enable() override;
    void disable() override;
    bool isEnabled() const override;
    int applyEnableTable(const int* flagsByFitType) override;
    void clearParameter(int i) override;
    void clearParameters() override;
    void setVectorParameter(int i, const Vector& v) override;
    void setParameter(int i, double value) override;
    double getParameter(int i) const override;
    bool hasParameter(int i) const override;
    bool hasColour() const override;
    bool getColour(RGBColour& out) const override;
    void setColourRecursive(const RGBColour& colour) override;
    int setColourVisitor(const RGBColour& colour) override;
    void setColour(const RGBColour& colour) override;
    // The colour on the body and in the display, without an undo step of its
    // own; false (after the message) when the body cannot take it.
    bool storeColour(const RGBColour& colour);
    void clearColourRecursive() override;
    void clearColour() override;
    BODY* getBody() override;
    void rotateTranslate(const Vector& rotation, const Vector& translation) override;
    void applyTransform(const SPAtransf& transform) override;
    int relinkConnectors(BODY* formerBody) override;
    int getCsvPrintout(int show) override;
    void reapplyTransform() override;
    int updateMatrixCache() override;
    int getPoints(void* first, void* second) override;
    void setHighlightedRecursive(int flag) override;
    int setHighlighted(int flag) override;
    void visitVertices() override;
    void updateOpenBranchStatus() override;
    void updateOpenConnectionStatus() override;
    void updateAlignmentStatus() override;
    std::vector<ThreeDEntity*> getConnectedObjects() override;
    bool hasMisalignedConnection() const override;
    ENTITY_LIST& getConnectors(ENTITY_LIST& out) override;
    void mateToConnector(ATTRIB_CONNECT* mine, ThreeDEntity* other, ATTRIB_CONNECT* theirs) override;
    bool isConnectionValid(ATTRIB_CONNECT* connector) override;
    bool refreshConnectionStatus() override;
    void refreshTreeStatus() override;
    bool getPlacement(Vector& centre, Vector& orientation, int value) override;
    bool getGroupMatrix(double out[16], bool rotationOnly) override;
    bool getProperties(AttributeMap& map, std::string& name, std::string& description) override;
    void initialiseAttributes() override;
    int drawSelf() override;
    int getBoundingBox(Vector& max, Vector& min, int flag) override;
    bool sampleInteriorPoints(double spacing, std::vector<Vector>* points) override;
    void adjustMenuPopulationFlags(unsigned char* flags) override;
    bool printConnections() override;
    void printNearestVertex() override;

    // ---- the object's own operations, in their fixed order -------------------
    virtual bool isPipe() const;                                                                  // 128
    virtual bool isElbow() const;                                                                 // 129
    virtual bool isBend() const;                                                                  // 130
    virtual bool isFlange() const;                                                                // 131
    virtual bool isValve() const;                                                                 // 132
    virtual bool isReducer() const;                                                               // 133
    virtual bool isTee() const;                                                                   // 134
    virtual bool isNozzle() const;                                                                // 135
    virtual bool isActuator() const;                                                              // 136
    virtual bool isDishedEnd() const;                                                             // 137
    virtual bool getTeeConnectors(ATTRIB_CONNECT*& a, ATTRIB_CONNECT*& b, ATTRIB_CONNECT*& c);    // 138
    virtual bool getRunConnectors(ATTRIB_CONNECT*& first, ATTRIB_CONNECT*& second);               // 139
    virtual int checkEccentricity(ATTRIB_CONNECT* a, ATTRIB_CONNECT* b);                          // 140
    virtual int getFacetListId() const;                                                           // 141
    virtual int moveToNode(RotVkNode* node, const SPAtransf* transform);                          // 142
    virtual bool isDuplicateOf(Global3DEntity* other) = 0;                                        // 143
    virtual bool isWithinReach(const Vector& point, Global3DEntity* a, Global3DEntity* b);        // 144
    virtual int rebuildCylinder(const Vector& start, const Vector& end, const SPAtransf* frame);  // 145
    virtual Vector getStartPoint(Vector& out, const SPAtransf* transform);                        // 146
    virtual Vector getEndPoint(Vector& out, const SPAtransf* transform);                          // 147
    virtual Vector getNearestPoint(Vector& out, const Vector& query, bool& flag);                 // 148
    virtual int refreshTransformCache();                                                          // 149
    virtual bool reservedSlot149(void* a, void* b, void* c, void* d);                             // 150
    virtual bool checkConnectors(int expected, std::ostream* report);                             // 151
    virtual bool getFreeConnectorPositionIn(Global3DEntity* other, Vector& out);                  // 152
    virtual bool moveConnectorTo(const Vector& target, const Vector& near);                       // 153
    virtual void snapEndToObject(Global3DEntity* other);                                          // 154
    virtual const char* slideTee(Global3DEntity* other, ATTRIB_CONNECT* connector);               // 155
    virtual ATTRIB_CONNECT* getSharedConnection(Global3DEntity* other);                           // 156
    virtual void getMovableEnds(bool& first, bool& second, bool& third);                          // 157
    virtual void refreshBody();                                                                   // 158
    virtual Global3DEntity* splitAt(ATTRIB_CONNECT*& newEnd, ATTRIB_CONNECT*& gapConnector, const Vector* point,
                                    double gap);                                        // 159
    virtual bool collectExportPoints(int value);                                        // 160
    virtual bool getEndConnectorPair(ATTRIB_CONNECT*& first, ATTRIB_CONNECT*& second);  // 161
    virtual bool areConnectorsInLine(ATTRIB_CONNECT* a, ATTRIB_CONNECT* b);             // 162
    virtual void getVariant(int& out);                                                  // 163
    virtual FACE* getReferenceFace(FACE*& out);                                         // 164

    // ---- node pointer, body --------------------------------------------------
    void setHostNode(RotVkNode* node);
    void attachNodePointer();
    BODY* writeNodePointer();
    void syncWithNodePointer(const ATTRIB_NODE_PTR* earlier);
    void copyInto(Global3DEntity* target);
    void replaceBody(BODY* newBody, bool carryPlacement);
    void deleteBody();
    // Forgets the body without touching the kernel (the history took it away).
    BODY* releaseBody()
    {
        BODY* b = body;
        body = nullptr;
        return b;
    }
    // The text of the body's key string; null when it has none.
    const char* getKeyStringText() const;

    // ---- key strings ---------------------------------------------------------
    bool parseKeyValues();
    bool getKeyInt(const std::string& key, int& out, bool& prefixed);
    bool getKeyFloat(const std::string& key, float& out, bool& prefixed);
    bool getKeyReal(const std::string& key, double& out, bool& prefixed);
    bool getKeyNominalSize(const std::string& key, float& out, bool& prefixed);
    bool getKeyString(const std::string& key, std::string& out, bool& prefixed);
    void setKeyValue(const std::string& key, const std::string& value);
    int countKeyValues() const { return static_cast<int>(keyStringCache.size()); }
    std::string getKeyStringCn();
    std::string getKeyStringSt();
    double getManipulatorSize();
    void writeKeyValues();
    // Replaces the body's key-string text (or attaches one) and resizes the connectors.
    void setKeyStringText(const char* text);
    // The catalogue object code ("oc"); 0 when absent.
    int getObjectCode();

    // ---- frames and display lists ---------------------------------------------
    void rotateTranslateBody(const Vector& rotation, const Vector& translation);
    void transformBody(const SPAtransf& transform, bool inverse);
    Matrix getGroupMatrixObject(bool rotationOnly);
    static void worldToGroupFrame(ThreeDEntity* entity, Vector& out, const Vector& point, bool rotationOnly);
    void groupToWorldFrame(Vector& out, const Vector& point, bool rotationOnly);
    void worldToBodyFrame(Vector& out, const Vector& point);
    void bodyToWorldFrame(Vector& out, const Vector& point);
    // The point of the axis (start to end) under window point x, y of the
    // host's 3D window, in the object's group frame; false without a window.
    bool axisPointUnderPick(double x, double y, Vector& local);
    // The unit vector from the start point to the end point under transform
    // (may be null), for every object with two ends.
    Vector getAxisDirection(const SPAtransf* transform);
    void setFacetListId(int id) { facetListId = id; }
    int getConnectorListId() const { return connectorListId; }
    void setConnectorListId(int id) { connectorListId = id; }
    int deleteConnectorDisplayList();
    void compileWireList();
    float getLength() const { return centrelineLength; }
    void setLength(float l) { centrelineLength = l; }
    float updateLength();

    // ---- connectors ------------------------------------------------------------
    std::vector<ATTRIB_CONNECT*> connectorList() const;
    int countFreeConnectors() const;
    bool isMostlyConnected() const;
    bool hasConnectedConnector() const;
    int nextConnectorSubtype(int type) const;
    ATTRIB_CONNECT* getConnector(int type, int subtype) const;
    ATTRIB_CONNECT* getConnectorByType(int type) const;
    ATTRIB_CONNECT* getConnectorBySubtype(int subtype) const;
    ATTRIB_CONNECT* findFreeConnectorOfType(int type) const;
    ATTRIB_CONNECT* findNearestConnector(const Vector& point, int type) const;
    ATTRIB_CONNECT* findNearestFreeConnector(const Vector& point, int type) const;
    ATTRIB_CONNECT* findConnectedConnector(int type, const ATTRIB_CONNECT* except) const;
    ATTRIB_CONNECT* getOtherConnector(const ATTRIB_CONNECT* connector, bool sameGroupOnly);
    bool getConnectorPositionByIds(Vector& out, int type, int subtype) const;
    Vector getStoredConnectorPosition(Vector& out, const ATTRIB_CONNECT* connector) const;
    Vector getConnectorPosition(Vector& out, const ATTRIB_CONNECT* connector) const;
    Vector getConnectorDirection(Vector& out, const ATTRIB_CONNECT* connector) const;
    Vector getConnectorReference(Vector& out, const ATTRIB_CONNECT* connector) const;
    Vector getConnectorPositionWorld(Vector& out, const ATTRIB_CONNECT* connector) const;
    Vector getConnectorDirectionWorld(Vector& out, const ATTRIB_CONNECT* connector) const;
    Vector getConnectorReferenceWorld(Vector& out, const ATTRIB_CONNECT* connector) const;
    double getConnectorAngle(const ATTRIB_CONNECT* a, const ATTRIB_CONNECT* b, const Global3DEntity* other) const;
    void getPlacedConnectorFrame(const ATTRIB_CONNECT* connector, Vector& position, Vector& direction,
                                 Vector& reference, Vector& side) const;
    Vector intersectConnectorPlane(Vector& out, const ATTRIB_CONNECT* connector, const Vector& a, const Vector& b) const;
    bool isPointAwayFromConnector(const Vector& point, const ATTRIB_CONNECT* connector) const;
    bool isPatchOrientationValid(const ATTRIB_CONNECT* connector);
    static void connectConnectors(ATTRIB_CONNECT* a, ATTRIB_CONNECT* b);
    static int disconnectConnector(ATTRIB_CONNECT* connector);
    void transferRunConnectors(Global3DEntity* otherPiece);
    void alignRunConnectorsToPartners();
    void highlightConnector(int subtype, int type, int unused);
    ATTRIB_CONNECT* getHighlightedConnector() const { return selectedConnector; }
    // The connector (0, end) of a run: end 0 or 1.
    ATTRIB_CONNECT* getEndConnector(int end) const;
    // The body that carries a connection attribute (through its face); null otherwise.
    static BODY* getAttributeOwnerBody(const ATTRIB_CONNECT* connector);
    // The object that owns a connector, through the owner body.
    Global3DEntity* ownerObjectOf(const ATTRIB_CONNECT* connector) const;

    // ---- reconnection queries -------------------------------------------------
    // The partners of the connected connectors, in connector order.
    std::vector<ATTRIB_CONNECT*> getConnectedPartners() const;
    // The first connected connector whose partner belongs to object; null otherwise.
    ATTRIB_CONNECT* findConnectorLinkedTo(const ThreeDEntity* object) const;
    // Connected to a catalogue component's connector of the given type.
    bool isLinkedToComponentConnectorType(const ATTRIB_CONNECT* connector, int type) const;
    // Appends every object reached from connector through connections, each once, depth first. False.
    bool propagateAlongConnections(std::vector<Global3DEntity*>& list, const ATTRIB_CONNECT* connector) const;
    // Enters every connector of the body with this object (existing keys stay).
    void registerConnectors(std::map<ATTRIB_CONNECT*, Global3DEntity*>& map);
    // Whether connector lies outside (or on the boundary of) all other registered connectors.
    bool isOutermostConnector(const ATTRIB_CONNECT* connector,
                              const std::map<ATTRIB_CONNECT*, Global3DEntity*>& map) const;
    // The end connector farther from (far) or nearer to the body origin; null without one.
    ATTRIB_CONNECT* getEndConnector(bool far) const;
    // (type, subtype) -> end type from key "ct" (-1 where it names no end type).
    bool buildConnectionTypeTable(std::map<std::pair<int, int>, int>& table);
    bool buildConnectorTypeEntry(std::map<std::pair<int, int>, int>& table, const ATTRIB_CONNECT* connector);
    // Keys present in both tables, ascending, each once.
    static void commonConnectionKeys(std::vector<int>& out, const std::map<int, int>& a, const std::map<int, int>& b);

    // Both directions of every connection of the object enter the Clipboard's links.
    void storeConnectionsIn(RotVkNode& clipboard);
    // The object's stored links whose partners are outside the Clipboard are made again.
    void relinkConnectionsFrom(RotVkNode& clipboard);

    // ---- drawing and bounds ----------------------------------------------------
    // The body of the member of the world view's "Reference" group that stands
    // for this object (named by "da" for pipes, "cn" for others); null without one.
    BODY* getReferenceBody();
    // Widens max and min by the body's box (the reference body's for a body
    // without geometry; a pipe's length scales max.x), where the body stands:
    // carried by the body's transform when it has one. 1.
    int getBodyBox(Vector& max, Vector& min);
    // The same box in the body's own frame, before its transform (for the
    // callers that place points of the box themselves). 1.
    int getBodyFrameBox(Vector& max, Vector& min);

    // ---- runs and flow ---------------------------------------------------------
    // The connectors by which the flow enters and leaves the object in its
    // branch, previous the object before it (or null); true when both are
    // connected to objects of one group. The indexes count from the end.
    bool getFlowConnectors(Global3DEntity* previous, void* unused, ATTRIB_CONNECT*& in, ATTRIB_CONNECT*& out,
                           int& inIndex, int& outIndex);
    // The signed angle (radians) between connector p of this object and
    // connector q of another object.
    double getSignedAngleTo(ATTRIB_CONNECT* p, ATTRIB_CONNECT* q);
    // The bend solver for a catalogue elbow or bend between two pipes (both
    // hidden then); null for other objects or when a pipe is missing.
    BendSolver* makeBendSolverForElbow();
    // Turns the object by angle (radians) about the axis of connector (chosen
    // by the object's kind when null). 1 when turned, 0 without a connector.
    int rotateAboutConnector(double angle, ATTRIB_CONNECT* connector);
    // The distance of a from its nearer end plane plus that of b from the other.
    double measureBetweenEndPlanes(const Vector& a, const Vector& b);

    // ---- printouts ---------------------------------------------------------------
    // Appends the "Connector" items of the object's CSV printout.
    void writeConnectorsCsv(std::string& printout);
    // Fills the template's "%n" placeholders with the object's placed points;
    // false (out keeps the placeholders not reached) when one is missing.
    bool fillMacroPlaceholders(const std::vector<MacroPlaceholder>& records, const std::string& text,
                               std::string& out);

    // Puts the object into parent's members: just after `after` when it is one
    // of them, else where its connections place it.
    void insertAmongChildren(ThreeDEntity& parent, ThreeDEntity* after);

    // ---- connecting and sizing components --------------------------------------
    // The nominal size (inches) of the pipe that fits a connector: reducers
    // "d1" at 0 and "d2" otherwise, tees "d1", "d2", "d3" at 0, 1, 2, any
    // other "sz". Index -1 asks for the first free run connector (reducers:
    // "d2", tees: "d3" when none is free). 0 when no key applies or it is missing.
    float getConnectionNominalSize(int index);
    // (this object's size at connector, the other's size, or this size again when the other has none).
    std::pair<double, double> getMatingSizes(Global3DEntity* other, const ATTRIB_CONNECT* connector);
    // Whether the end types of the two connectors (key "ct") agree.
    bool checkConnectorSubtypes(Global3DEntity* other, const ATTRIB_CONNECT* otherConnector,
                                const ATTRIB_CONNECT* connector);
    // Places other so that its connector mates with connector, and connects them; null, or the message.
    const char* attachComponent(Global3DEntity* other, ATTRIB_CONNECT* connector, bool second,
                                ATTRIB_CONNECT* otherConnector);
    // As attachComponent, leaving the gap of a gasket between the two ends.
    const char* attachComponentWithGap(Global3DEntity* other, ATTRIB_CONNECT* connector,
                                       ATTRIB_CONNECT* otherConnector);
    // Closes the distance to connector by stretching the pipe other or sliding its run, then connects.
    bool mateAndConnect(Global3DEntity* other, int unused, ATTRIB_CONNECT* connector, ATTRIB_CONNECT* otherConnector);
    // Brings connector into the plane of other's connector (pipes) or slides the run by the distance.
    bool alignConnectorTo(Global3DEntity* other, ATTRIB_CONNECT* otherConnector, ATTRIB_CONNECT* connector);

    // ---- joining objects at their connectors ------------------------------------
    // (type, subtype) -> the connector's "ct" value, -1 where "ct" does not list it.
    void collectConnectorTypes(std::map<std::pair<int, int>, int>& out);
    // The connector types both objects carry, ascending, each once.
    std::vector<int> commonConnectorTypes(Global3DEntity* other);
    // Other's connector (first common type, subtype); null without one.
    ATTRIB_CONNECT* getCommonTypeConnector(Global3DEntity* other, int subtype);
    // A free connector of other that can meet this object (skipOne passes the first free one over).
    ATTRIB_CONNECT* findMatingConnector(Global3DEntity* other, bool skipOne);
    // Moves other so that its connector meets own (opposed, references in one
    // plane, a gasket gap where the end type asks) and links them. Null, or
    // the message; a failed body transform leaves the two unlinked.
    const char* mateObject(Global3DEntity* other, ATTRIB_CONNECT* own, bool skipOne, ATTRIB_CONNECT* theirs);
    // Links own with other's connector (found when null) without moving anything.
    bool linkConnectors(Global3DEntity* other, ATTRIB_CONNECT* own, ATTRIB_CONNECT* theirs);
    // Healing a run across a gap. Asked of the second component: the free
    // connector of first, of a connector type both carry, nearest to a free
    // connector of this object; null when none.
    ATTRIB_CONNECT* getJoinableConnector(Global3DEntity* first);
    // Closes the gap between first's connector c1 and second's c2 (stretching
    // the pipe or sliding the catalogue component's run) and links the two.
    static bool healRunBetween(Global3DEntity* first, Global3DEntity* second, ATTRIB_CONNECT* c1,
                               ATTRIB_CONNECT* c2);

    // ---- sliding along runs -------------------------------------------------------
    // The objects that move together with this catalogue component and the two ends of that run.
    bool collectComponentRun(std::vector<Global3DEntity*>& run, ATTRIB_CONNECT*& pipeEnd1, ATTRIB_CONNECT*& end1,
                             ATTRIB_CONNECT*& end2, ATTRIB_CONNECT*& pipeEnd2, bool useEndPair);
    // One step of the run walk from connector, one of this object's connectors.
    void walkComponentRun(ATTRIB_CONNECT* connector, std::vector<Global3DEntity*>& run,
                          ATTRIB_CONNECT*& pipeEnd1, ATTRIB_CONNECT*& end1, ATTRIB_CONNECT*& end2,
                          ATTRIB_CONNECT*& pipeEnd2);
    // Whether the object owning body is in run.
    static bool isObjectOfEntityInList(const std::vector<Global3DEntity*>& run, const ENTITY* body);
    // 1 when slid (or nothing needed sliding), 0 when refused.
    int slideConnectedObjects(double distance, bool alreadyMoved, const Vector* direction);
    bool moveRunObjects(const std::vector<Global3DEntity*>& run, const Vector& v, bool translatePipe,
                        bool alreadyMoved);
    // Fills the gap between c1 (on a run object) and c2 (on the component beyond) with a new pipe.
    bool insertGapPipe(ATTRIB_CONNECT* c1, ATTRIB_CONNECT* c2, double gap);
    bool slideAlongRun(int value) override;
    // Prepares an interactive slide started from origin (null: from this object).
    virtual bool slideAlongRun(Global3DEntity* origin);
    bool clearConstraints() override;

    // ---- patching pipework between objects -----------------------------------------
    // Each patch answers no message on success, else the text to show (its own copy).
    using PatchResult = std::optional<std::string>;
    // Chooses an elbow or bend for the corner between own connector and the
    // other object's connector (any elbow or bend without both), asks its
    // sweep angle (a bend: its radius too) and builds it under node; the
    // new component comes back in out.
    PatchResult buildElbowForAngle(RotVkNode* node, ThreeDEntity* parent, std::pair<double, double> sizes,
                                   ATTRIB_CONNECT* own, ATTRIB_CONNECT* theirs, Global3DEntity* other,
                                   StandardComponent*& out);
    // Puts the elbow or bend into the corner of this object's run and the
    // second's, moves the two pipe ends onto its ends and links them
    // (placeOnly: the component is only put into the corner).
    PatchResult fitBendBetween(Global3DEntity* second, Global3DEntity* component, bool placeOnly);
    // The patch-pipework command on this object's connector own: a standard
    // pipe or a catalogue component of the category, alone or between this
    // object and second (at its connector theirs). repeatLast builds the
    // last chosen component again.
    PatchResult patchComponent(Global3DEntity* second, ATTRIB_CONNECT* own, ATTRIB_CONNECT* theirs, int category,
                               Global3DEntity*& out, std::pair<double, double> sizes, bool repeatLast);
    // Joins this object's connector own to other's connector theirs, moving this object.
    bool connectToObject(Global3DEntity* other, ATTRIB_CONNECT* theirs, ATTRIB_CONNECT* own);
    // Lets the user choose which connector of an unclassified part meets own.
    PatchResult chooseComponentOrientation(StandardComponent*& component, ATTRIB_CONNECT* own,
                                           std::pair<double, double> sizes, const std::string& name,
                                           const std::string& standard);
    // Tees: on this pipe (split, or on its end), between this run pipe and a
    // branch pipe, and a tee's branch joined to a pipe.
    PatchResult patchTee(ATTRIB_CONNECT* own, const Vector& point, Global3DEntity*& out,
                         std::pair<double, double> sizes, const std::map<std::string, std::string>* constraints,
                         double angle, bool flipped);
    PatchResult patchTeeBetweenPipes(Global3DEntity* branch, ATTRIB_CONNECT* own, ATTRIB_CONNECT* theirs,
                                     Global3DEntity*& out);
    PatchResult connectTeeToPipe(Global3DEntity* pipe, ATTRIB_CONNECT* teeConnector, ATTRIB_CONNECT* pipeConnector);
    // Joins this elbow's connector own to the second elbow's connector theirs
    // (turning both about their pipes, and putting a pipe between them).
    bool joinElbowToElbow(Global3DEntity* second, ATTRIB_CONNECT* theirs, ATTRIB_CONNECT* own);
    // Moves this object onto the component just placed against its partner.
    void closeGapToComponent(Global3DEntity* component);
    // The turn (radians) of a reducer between this pipe and the pipe of
    // other, so that its offset matches the offset of the two pipe axes.
    double getReducerTurnAngle(Global3DEntity* reducer, ATTRIB_CONNECT* own, ATTRIB_CONNECT* other,
                               ATTRIB_CONNECT*& reducerConnector);

    const std::map<std::string, std::string>& getKeyValues() const { return keyStringCache; }
    const std::map<std::pair<int, int>, int>& getConnectionTypes() const { return connectorTypeTable; }

    // ---- patching catalogue components ----------------------------------------------
    // Patch operations answer an empty text on success (and when the user
    // cancels a choice, nothing changed), else the message to show; a new
    // component is handed back through out.
    // Refills the connector-type table for connector (emptied when "ct" has
    // no triples) and hands it, the object's properties and the extra
    // constraints (existing keys kept) to the standards prompt.
    void setPatchConstraints(const ATTRIB_CONNECT* connector, const std::map<std::string, std::string>& extra);
    // "Selecting component from " and the name on standard output, then the
    // user's pick of the category for the sizes (remembered under the
    // operation's name); empty when cancelled.
    std::string choosePatchComponent(int category, const std::pair<double, double>& sizes, std::string& standard,
                                     const std::string& operation);
    // Builds the component on this object's host node, moved into the
    // window's active pipework group when asked; null when the catalogue
    // gives no body.
    StandardComponent* buildPatchComponent(const std::string& name, const std::string& standard,
                                           bool inActiveGroup);
    // An olet joining this branch pipe (its free end own) to the header pipe its axis crosses.
    std::string patchOlet(Global3DEntity* header, ATTRIB_CONNECT* own, StandardComponent*& out);
    // A flange at own (a flange pair where own was joined), or a flange
    // pair set into the pipe at point when it lies two flange lengths or more from own.
    std::string patchFlange(ATTRIB_CONNECT* own, const Vector& point, StandardComponent*& out);
    // Builds the named component and mates it to this object's free flanged connector.
    std::string patchMatingComponent(const std::string& name, const std::string& standard, ATTRIB_CONNECT* unused,
                                     StandardComponent*& out);
    // An actuator chosen from the catalogue, mated at connector and kept under this object's parent.
    std::string addActuator(ATTRIB_CONNECT* connector);
    // The components browser's connector menu (table 1: entry 0 breaks the
    // selected connector's connection, entry 1 adds an actuator there). 1.
    int connectorMenuAction(int table, int entry);
    // Marks connector as the one the components browser selected (null: none).
    void setSelectedConnector(ATTRIB_CONNECT* connector) { selectedConnector = connector; }
    // The best catalogue elbow between this traced pipe and the second one,
    // scored by the traced points against its end planes, patched between them.
    std::string patchTracedElbow(Global3DEntity* second, ATTRIB_CONNECT* own, ATTRIB_CONNECT* secondConnector,
                                 StandardComponent*& out, const Vector& firstPoint, const Vector& lastPoint);
    // After the body was rebuilt: each connector whose (type, subtype) the
    // list holds takes that connection's frame when its position moved, and
    // a connected one joins its partner again (a pipe follows the
    // component). The number of connectors moved.
    int refreshConnectorsFrom(const ENTITY_LIST& connections);
    // The angle between the world directions of own and other's connector.
    double angleBetweenConnectors(const ATTRIB_CONNECT* own, const Global3DEntity* other,
                                  const ATTRIB_CONNECT* theirs) const;

protected:
    int facetListId = 0;
    int connectorListId = 0;
    std::map<std::string, std::string> keyStringCache;
    std::map<std::pair<int, int>, int> connectorTypeTable;
    BODY* body = nullptr;
    ATTRIB_CONNECT* selectedConnector = nullptr;
    float centrelineLength = 0.0f;
    Global3DEntity* arrivedFrom = nullptr;

private:
    bool findKey(const std::string& key, std::string& value, bool& prefixed);
    void readStoredState(bool takeType);
    // The body transform (identity when none) and whether there is one.
    bool bodyTransform(SPAtransf& out) const;
    // The world transform of the placement frame (inverse of getTransfToWorld without own).
    SPAtransf placementToWorld() const;
};

// The program-wide object search takes an object offered to it.
using ObjectSearchOffer = bool (*)(Global3DEntity* object);
ObjectSearchOffer& objectSearchOffer();

// "highlightObjectConnector": highlights connector (type, subtype) of the
// object, when it is given.
void highlightObjectConnector(Global3DEntity* object, int subtype, int type, int unused);
// sortBoxCorners: a becomes the component-wise maximum, b the minimum.
void sortBoxCorners(FloatVector& a, FloatVector& b);
// Whether the body has solid geometry: some lump with a face (a body of
// wires only has none).
bool bodyHasSolid(const BODY* body);
// The manipulator handles' call: the bend adjustment in the bend
// manipulation mode, otherwise the object's applyManipulation.
bool applyManipulationToObject(Global3DEntity* object, const Vector& axis, double amount, int mode,
                               unsigned char reset);

// The window's bend manipulation: answers true when it took the amount (the
// bend manipulation mode is on and the object is a bend).
using BendAdjustment = bool (*)(Global3DEntity* object, double amount);
BendAdjustment& bendAdjustment();

// The Clipboard viewpoint (child 1 of the world view) of node's model; null without one.
RotVkNode* clipboardViewpointOf(const RotVkNode* node);

// The entries of a connector item's menu to hide ("&Add Actuator" unless the
// highlighted connector is a free branch point); count grows by the entries added.
void fillConnectorMenuFilter(const Global3DEntity* object, int& count, std::vector<std::string>& hidden);

// Whether the group has one member, or two of which the first is an actuator.
bool isSingleComponentGroup(ThreeDEntity* group);

// The object's string under the key; empty without the key.
std::string keyValueOf(Global3DEntity* object, const char* key);
// The reference key of an object, under which the objects of one kind share
// a display list: catalogue components "cl" + "_" + "cn", pipes "da",
// anything else empty.
std::string referenceKeyOf(ThreeDEntity* object);

// Writes a connector's description (its object and that object's parentage,
// and its partner's) to the run log after the heading.
void dumpConnector(const ATTRIB_CONNECT* connector, const std::string& heading);
// Makes the connection dump of damaged joins use dumpConnector.
void installConnectorDump();

// The export driver's side of filling macro placeholders: the factor from
// metres to the export's length unit (1000, or 39.37007874015748 for inch
// units), and the placement of an object in the branch being exported (the
// hook answers false when it has none; null: no branch export running).
double& macroExportLengthFactor();
using BranchPlacementFunction = bool (*)(Global3DEntity* object, SPAtransf& placement);
BranchPlacementFunction& branchPlacementFunction();
