/*
 * Gives each case a clean link and host, and a scripted peer to talk to. The link and the options
 * are globals, so SetUp puts them back to known values before a case runs. Starting the peer only
 * opens its port; the connection is made by makeConnection or by the command under test. Its
 * received lines are then read back through linesStarting.
 */
#pragma once
#include "FakePeer.h"
#include "cadlink/LinkImport.h"
#include "cadlink/plugin/Plugin.h"

#include <gtest/gtest.h>

#include <memory>

// A fresh host and a disconnected client for each case; a command peer
// that answers as the modelling program when the case starts one.
class PluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        closeConnection();
        cadHostReset();
        pointsHidden = false;
        linkPeerKind = 0;
        linkPeerVersion = 0;
        linkLibraryBuild = false;
        optionsDensity = 1;
        optionsResolution = 0;
        optionsLayerNumber = 63;
        importSymbology() = ImportSymbology{};
        clearLastPickedPoint();
        forgetLinkWindow();
    }
    void TearDown() override
    {
        // The client lets go first, so that it never holds a connection to a destroyed peer.
        closeConnection();
        peer.reset();
    }
    void startModellingProgram()
    {
        // The callback reads measured at each request, so a case can move the point between picks.
        peer = std::make_unique<FakePeer>(linkCommandPort(),
                                          [this](const std::string& line) { return modellingProgramReply(line, measured); });
        ASSERT_TRUE(peer->listening());
    }
    std::vector<std::string> linesStarting(const std::string& word)
    {
        std::vector<std::string> out;
        for (const std::string& line : peer->lines())
            if (line.compare(0, word.size(), word) == 0)
                out.push_back(line);
        return out;
    }

    double measured[3] = {0, 0, 0};
    std::unique_ptr<FakePeer> peer;
};
