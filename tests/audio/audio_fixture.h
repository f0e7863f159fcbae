/*
 * Fixture that gives each audio test a fresh scene and emptied settings, and clears both away
 * afterwards.
 */
#pragma once

#include <filesystem>

#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/scene/resources.h"
#include "engine/scene/scene.h"
#include "engine/storage/stored_settings.h"

namespace kelvara::audio::testing {

// A scene, the generated effects and a settings file of its own; the dummy audio driver.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::AudioDevice::Open(true);
        // The process id keeps test processes that run at the same time from sharing one settings
        // file.
        settingsFile_ = std::filesystem::temp_directory_path() /
                        ("kelvara-audio-test-" + std::to_string(::getpid()) + ".json");
        engine::StoredSettings::SetFile(settingsFile_);
        engine::StoredSettings::DeleteAll();
        scene_ = std::make_unique<engine::Scene>();
    }
    void TearDown() override {
        // The scene goes first, while the test's file is still set, so settings written during its
        // destruction are deleted below.
        scene_.reset();
        engine::StoredSettings::DeleteAll();
        std::filesystem::remove(settingsFile_);
        engine::StoredSettings::SetFile({});
    }

    std::unique_ptr<engine::Scene> scene_;
    std::filesystem::path settingsFile_;
};

}  // namespace kelvara::audio::testing
