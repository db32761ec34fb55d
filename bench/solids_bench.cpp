// Saving and restoring models of 10,000 bodies, each with a node pointer, a
// features attribute and an enciphered key string, beside the same bodies
// bare; and libgcrypt's AES-256-CBC alone over the bytes of the text file, to
// show what the cipher itself costs. Bodies have no topology here, so the
// figures are those of the records of the program's own classes.

#include "core/StringCipher.h"
#include "kernel/ApiBracket.h"
#include "kernel/History.h"
#include "kernel/KernelFile.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"
#include "modeller/solids/ATTRIB_FT.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/AcisNode.h"
#include "modeller/solids/KernelCalls.h"

#include <benchmark/benchmark.h>
#include <gcrypt.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int bodyCount = 10000;

void freshKernel()
{
    api_stop_modeller();
    api_start_modeller(0);
    api_set_int_option("show_warning_msg", 0);
    set_logging(FALSE);
    static const bool keyed = [] {
        CipherKey key{};
        for (std::size_t i = 0; i < key.size(); ++i)
            key[i] = static_cast<std::uint8_t>(i * 7 + 5);
        setCipherKey(key, 0);
        return registerSolidClasses() == 14;
    }();
    if (!keyed)
        std::abort();
}

ENTITY_LIST buildModel(bool withAttributes)
{
    ENTITY_LIST list;
    AcisNode* node = nullptr;
    api_node_create(0, 0, 0, 0, 0, 0, 1, nullptr, "Viewpoint", node);
    list.add(node);
    runSolidApi([&](outcome&) {
        for (int i = 0; i < bodyCount; ++i) {
            BODY* body = ACIS_NEW BODY;
            if (withAttributes) {
                const std::string name = "Pipe " + std::to_string(i);
                ACIS_NEW ATTRIB_NODE_PTR(body, node, 7, name.c_str(), nullptr);
                ATTRIB_FT* ft = ACIS_NEW ATTRIB_FT(body, 0, nullptr);
                ft->setColour(0.2, 0.4, 0.6);
                ft->setParameter(0, 0.125 * i);
                ACIS_NEW ATTRIB_KEY_STRING(body, ("diameter=" + std::to_string(100 + i % 50) + ";spec=A1;insulated=0").c_str(),
                                           nullptr);
            }
            list.add(body);
        }
    });
    return list;
}

std::string save(const ENTITY_LIST& list, bool text)
{
    std::string out;
    openStringCipher();
    save_entity_list_to_string(out, text, list);
    closeStringCipher();
    return out;
}

void BM_Save(benchmark::State& state)
{
    const bool text = state.range(0) != 0;
    const bool withAttributes = state.range(1) != 0;
    freshKernel();
    const ENTITY_LIST list = buildModel(withAttributes);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string out = save(list, text);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.SetLabel(std::string(text ? "text" : "binary") + (withAttributes ? ", attributes" : ", bare"));
    api_stop_modeller();
}

void BM_Restore(benchmark::State& state)
{
    const bool text = state.range(0) != 0;
    const bool withAttributes = state.range(1) != 0;
    freshKernel();
    const std::string data = save(buildModel(withAttributes), text);
    for (auto _ : state) {
        state.PauseTiming();
        freshKernel();
        state.ResumeTiming();
        ENTITY_LIST back;
        openStringCipher();
        const outcome r = restore_entity_list_from_string(data, text, back);
        closeStringCipher();
        if (!r.ok() || back.count() != bodyCount + 1)
            state.SkipWithError("restore failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
    state.SetLabel(std::string(text ? "text" : "binary") + (withAttributes ? ", attributes" : ", bare"));
    api_stop_modeller();
}

// The library's cipher alone over the text file's bytes, in one chain.
void BM_Aes256CbcOverTextFile(benchmark::State& state)
{
    freshKernel();
    std::string data = save(buildModel(true), true);
    api_stop_modeller();
    data.resize((data.size() + 15) / 16 * 16, ' ');
    std::vector<unsigned char> out(data.size());
    unsigned char key[32];
    for (int i = 0; i < 32; ++i)
        key[i] = static_cast<unsigned char>(i * 7 + 5);
    const unsigned char iv[16] = {};
    gcry_check_version(nullptr);
    gcry_cipher_hd_t handle = nullptr;
    if (gcry_cipher_open(&handle, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_CBC, 0) != 0 ||
        gcry_cipher_setkey(handle, key, sizeof key) != 0) {
        state.SkipWithError("libgcrypt AES-256-CBC not available");
        return;
    }
    for (auto _ : state) {
        gcry_cipher_setiv(handle, iv, sizeof iv);
        gcry_cipher_encrypt(handle, out.data(), out.size(), data.data(), data.size());
        benchmark::DoNotOptimize(out.data());
    }
    gcry_cipher_close(handle);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

}  // namespace

BENCHMARK(BM_Save)->ArgsProduct({{1, 0}, {1, 0}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Restore)->ArgsProduct({{1, 0}, {1, 0}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Aes256CbcOverTextFile)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
