/*
 * Checks which control names the framework's factory answers and which factory GetInstance
 * returns. The base factory gives null for a name outside its table. A CTestControlFactory takes
 * its place on construction and gives it back on destruction.
 */
#include "ViewsFixture.h"

namespace {

TEST(ControlFactoryTest, NamesOutsideTheTableGiveNothing) {
    CPimControlFactory& base = CPimControlFactory::GetInstance();
    // The match is exact: a capital, a trailing space or a line feed is enough to miss.
    for (const char* name : {"Slider", "knob ", "", "protoListControl", "test", "slider\n"}) {
        EXPECT_EQ(base.Create(name), nullptr) << "'" << name << "'";
    }
    EXPECT_EQ(CPimControlFactory::GetFrameworkTypes().size(), 22u);
}

TEST(ControlFactoryTest, TheApplicationFactoryServesWhileItLives) {
    CPimControlFactory& base = CPimControlFactory::GetInstance();
    EXPECT_EQ(&CPimControlFactory::GetInstance(), &base) << "the same base instance on every call";
    {
        CTestControlFactory application;
        EXPECT_EQ(&CPimControlFactory::GetInstance(), &application);
        std::unique_ptr<CPimControl> control = CPimControlFactory::GetInstance().Create("test");
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetTypeName(), "test");
        EXPECT_EQ(application.Create("knob "), nullptr) << "other names go to the framework's table";
        {
            // The inner factory's end brings back the base, not `application`, which is still
            // alive.
            CTestControlFactory later;
            EXPECT_EQ(&CPimControlFactory::GetInstance(), &later);
        }
        EXPECT_EQ(&CPimControlFactory::GetInstance(), &base) << "unregistered unconditionally";
    }
    EXPECT_EQ(&CPimControlFactory::GetInstance(), &base);
}

}  // namespace
