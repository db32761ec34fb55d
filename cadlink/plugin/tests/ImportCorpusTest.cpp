/*
 * Feeds every entry of the import corpus directory to cadlink_import_case::run and expects each to
 * succeed, then checks that one named seed leaves three kinds of surface in the host's design.
 * Both tests end by clearing linkImportHandler, which is global and would otherwise carry over
 * into later tests.
 */
#include "fuzz/cadlink_import_case.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

TEST(ImportCorpus, EverySessionEndsWithinItsBytesAndItsBuffers)
{
    const std::filesystem::path dir = std::filesystem::path(FUZZ_CORPUS_DIR) / "cadlink_import";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int cases = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(cadlink_import_case::run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
            << entry.path();
        ++cases;
    }
    // Without this an empty directory would pass with nothing run.
    EXPECT_GT(cases, 0);
    linkImportHandler = nullptr;
}

TEST(ImportCorpus, TheSeedOfEveryKindMakesElementsOfEach)
{
    std::ifstream in(std::filesystem::path(FUZZ_CORPUS_DIR) / "cadlink_import" / "seed_every_kind", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A seed that cannot be opened also reads as empty, so it stops here.
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(cadlink_import_case::run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    bool revolution = false, projection = false, cone = false;
    // The elements are looked up after the run has returned, so it must leave them in the design.
    for (const HostElement& e : cadHost().design) {
        revolution |= e.type == HostElementType::SurfaceOfRevolution;
        projection |= e.type == HostElementType::SurfaceOfProjection;
        cone |= e.type == HostElementType::Cone;
    }
    EXPECT_TRUE(revolution && projection && cone);
    linkImportHandler = nullptr;
}

}  // namespace
