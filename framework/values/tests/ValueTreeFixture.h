/*
 * Gives tests a resource manager and a buffer manager filled from script text, with a view manager
 * that records the changes it is handed. Build has to succeed before Value can look anything up,
 * and messages from both managers collect in one stream.
 */
#pragma once

#include "framework/values/PimBufferManager.h"
#include "framework/core/PimFramework.h"
#include "framework/core/PimResourceManager.h"
#include "framework/script/PimTextOut.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

// Records every batch the change road hands to the views.
class CRecordingViewManager : public IPimViewManager {
public:
    bool OnBuffersChanged(const CPimValueList& changed) override {
        batches.push_back(changed);
        return answer;
    }
    std::vector<CPimValueList> batches;
    bool answer = true;
};

// Managers built from a script text, published for the framework code under test.
class CValueTreeFixture : public ::testing::Test {
protected:
    CValueTreeFixture() {
        CPimResourceManager::Publish(&resources);
        CPimBufferManager::Publish(&buffers);
        resources.SetErrorOutput(&errors);
        buffers.SetErrorOutput(&errors);
    }
    // Runs before the members are destroyed, so no published pointer outlives its manager.
    ~CValueTreeFixture() override {
        CPimBufferManager::Publish(nullptr);
        CPimResourceManager::Publish(nullptr);
    }

    // Reads the script's elements (no wrapper needed) and creates both managers.
    bool Build(const std::string& script) {
        CPimScriptDefinitions& definitions = PimGetFramework().GetScriptDefinitions();
        // The definitions live in the framework, beyond a single test, so leftovers of an earlier
        // script are cleared.
        definitions = CPimScriptDefinitions{};
        std::istringstream input(script);
        if (!PimGetFramework().ReadScript(input)) {
            ADD_FAILURE() << "script does not read";
            return false;
        }
        resources.TakeDefinitions(definitions);
        buffers.TakeDefinitions(definitions);
        // Buffers are created against the resources, so they are skipped when those fail.
        return resources.Create() && buffers.Create(&views, &resources);
    }

    CPimValue& Value(const std::string& name) {
        CPimValue* value = nullptr;
        if (!buffers.FindValue(name, value)) {
            ADD_FAILURE() << "no value " << name;
            // The reference needs an object to bind to after the failure is recorded.
            static CPimValue none;
            return none;
        }
        return *value;
    }

    // Declared first, hence destroyed after the managers that hold its address.
    CPimTextOutStringStream errors;
    CPimResourceManager resources;
    CPimBufferManager buffers;
    CRecordingViewManager views;
};
