// The C interface's transactions belong to the thread that began them: another thread can neither
// end one nor get into it, and one that its thread leaves open at its end is rolled back, so that
// the store's lock is not held by a thread that is gone.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "tevra_grevik.h"

namespace {

class CInterfaceThreadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(grevik_store_open(":memory:", nullptr), GREVIK_OK); }
    void TearDown() override { grevik_store_close(); }

    // Runs `work` on another thread and waits for it; a store lock that is never released would
    // hang the suite, so a wait beyond 20 s ends the process.
    template <typename Work>
    static auto elsewhere(Work work) {
        auto result = std::async(std::launch::async, work);
        if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            std::fprintf(stderr, "the store's lock was never released\n");
            std::_Exit(1);
        }
        return result.get();
    }

    static double storedLpp() {
        grevik_basic_data found{};
        EXPECT_EQ(grevik_basic_data_find_first(&found, nullptr), GREVIK_OK);
        return found.LPP;
    }
};

TEST_F(CInterfaceThreadTest, AnotherThreadCannotEndATransaction) {
    ASSERT_EQ(grevik_transaction_begin(nullptr), GREVIK_OK);
    grevik_basic_data data{};
    data.LPP = 12.5;
    ASSERT_EQ(grevik_basic_data_save(&data, 0, nullptr), GREVIK_OK);
    EXPECT_EQ(elsewhere([] { return grevik_transaction_commit(nullptr); }),
              GREVIK_TRANSACTION_MISUSE);
    elsewhere([] { grevik_transaction_rollback(); });
    EXPECT_EQ(grevik_transaction_commit(nullptr), GREVIK_OK);
    EXPECT_EQ(storedLpp(), 12.5);
}

TEST_F(CInterfaceThreadTest, AnotherThreadWaitsForATransactionToEnd) {
    ASSERT_EQ(grevik_transaction_begin(nullptr), GREVIK_OK);
    auto other = std::async(std::launch::async, [] {
        grevik_basic_data data{};
        data.LPP = 2.0;
        return grevik_basic_data_save(&data, 0, nullptr);
    });
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    grevik_basic_data data{};
    data.LPP = 1.0;
    ASSERT_EQ(grevik_basic_data_save(&data, 0, nullptr), GREVIK_OK);
    ASSERT_EQ(grevik_transaction_commit(nullptr), GREVIK_OK);
    EXPECT_EQ(other.get(), GREVIK_OK);
    EXPECT_EQ(storedLpp(), 2.0);
}

TEST_F(CInterfaceThreadTest, ATransactionLeftOpenByAThreadIsRolledBackAtItsEnd) {
    std::thread([] {
        ASSERT_EQ(grevik_transaction_begin(nullptr), GREVIK_OK);
        grevik_basic_data data{};
        data.LPP = 7.0;
        ASSERT_EQ(grevik_basic_data_save(&data, 0, nullptr), GREVIK_OK);
    }).join();
    EXPECT_EQ(elsewhere([] {
                  const int32_t begun = grevik_transaction_begin(nullptr);
                  grevik_transaction_rollback();
                  return begun;
              }),
              GREVIK_OK);
    EXPECT_EQ(storedLpp(), 0.0);
}

}  // namespace
