// Table tests: a row names itself by its field name, which becomes the test's name and what a
// failure shows of the row (each row type's PrintTo prints it, and what else tells it apart).
//
//   INSTANTIATE_TEST_SUITE_P(Table, Suite, testing::ValuesIn(kRows), test::RowName());
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace test {

struct RowName {
    template <class Row>
    std::string operator()(const testing::TestParamInfo<Row>& info) const {
        return std::string(info.param.name);
    }
};

}  // namespace test
