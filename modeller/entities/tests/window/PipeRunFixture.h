#pragma once
// A node of pipes and catalogue components on the x axis, joined end to end,
// in a window with a status line: the run that slides and pipe-end moves act on.

#include "EntityFixture.h"

#include "modeller/pipework/PipeObject.h"
#include "modeller/pipework/StandardComponent.h"
#include "modeller/shell/MainWindowWidgets.h"

#include <QApplication>
#include <QTextEdit>

#include <string>

inline Vector v(double x, double y, double z) { return Vector(x, y, z); }

class PipeRunTest : public EntityTest {
public:
    void SetUp() override
    {
        application();
        EntityTest::SetUp();
        registerMainWindow(nullptr, nullptr, nullptr, &status);
        window = new threeDrawMulti_c(true);
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
        makeCube();
        window->noteHistoryState(1);
    }
    void TearDown() override
    {
        delete node;
        delete window;
        registerMainWindow(nullptr, nullptr, nullptr, nullptr);
        EntityTest::TearDown();
    }
    // A node of its own for the next case of a table (the old one takes its objects with it).
    void freshNode()
    {
        delete node;
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
    }
    // A catalogue component from x0 to x1 on the x axis, end a facing -x, end b facing +x.
    StandardComponent* component(const char* name, const char* keys, double x0, double x1, int typeA, int idA,
                                 int typeB, int idB)
    {
        BODY* b = makeCube();
        inBracket([&] { ACIS_NEW ATTRIB_KEY_STRING(b, keys, nullptr); });
        addConnector(b, SPAposition(x0, 0, 0), SPAvector(-1, 0, 0), typeA, idA);
        addConnector(b, SPAposition(x1, 0, 0), SPAvector(1, 0, 0), typeB, idB);
        auto* c = new StandardComponent(b, node);
        c->parseKeyValues();
        c->setName(name);
        node->getObjectList().addTail(c);
        return c;
    }
    PipeObject* pipe(const char* name, double x0, double x1)
    {
        auto* p = new PipeObject(v(x0, 0, 0), v(x1, 0, 0), v(x0, 0, 1), 0.05, node, name, nullptr, "4");
        node->getObjectList().addTail(p);
        return p;
    }
    static void join(ATTRIB_CONNECT* a, ATTRIB_CONNECT* b)
    {
        inBracket([&] { api_connect_attribs(a, b); });
    }
    static double xOf(Global3DEntity* o, ATTRIB_CONNECT* c)
    {
        Vector p;
        return o->getConnectorPosition(p, c).x;
    }
    bool shows(const std::string& line) const
    {
        return status.toPlainText().toStdString().find(line) != std::string::npos;
    }
    // pipe 1 (0..1) | flange 1 (1..1.1) | valve (1.1..1.5) | flange 2 (1.5..1.6) | pipe 2 (1.6..3),
    // with an actuator on the valve's stem when asked.
    void buildValveRun(bool withActuator = false)
    {
        pipe1 = pipe("pipe1", 0, 1);
        flange1 = component("flange1", "oc-100", 1.1, 1.0, 2, 0, 0, 0);
        valve = component("valve", "oc-102", 1.1, 1.5, 2, 0, 2, 1);
        if (withActuator) {
            addConnector(valve->getBody(), SPAposition(1.3, 0, 0.2), SPAvector(0, 0, 1), 3, 0);
            actuator = component("actuator", "oc-106", 1.2, 1.4, 3, 0, 3, 1);
        }
        flange2 = component("flange2", "oc-100", 1.5, 1.6, 2, 0, 0, 0);
        pipe2 = pipe("pipe2", 1.6, 3);
        join(pipe1->getConnector(0, 1), flange1->getConnector(0, 0));
        join(flange1->getConnector(2, 0), valve->getConnector(2, 0));
        if (withActuator) join(valve->getConnector(3, 0), actuator->getConnector(3, 0));
        join(valve->getConnector(2, 1), flange2->getConnector(2, 0));
        join(flange2->getConnector(0, 0), pipe2->getConnector(0, 0));
    }
    // The application comes first: the status line is a widget, made with the fixture.
    QApplication& app = application();
    QTextEdit status;
    threeDrawMulti_c* window = nullptr;
    RotVkNode* node = nullptr;
    PipeObject *pipe1 = nullptr, *pipe2 = nullptr;
    StandardComponent *flange1 = nullptr, *valve = nullptr, *actuator = nullptr, *flange2 = nullptr;
};
