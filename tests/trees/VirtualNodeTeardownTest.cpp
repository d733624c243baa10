// A node freed with its subtree frees every node before the nodes below it, siblings in order,
// and goes through a chain of nodes as deep as a long chain of versions nests its leaves without
// going as deep into the stack.

#include "trees/VirtualTree.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace virtual_node_teardown_test {

namespace {

// An object owned by a node that writes its name to a log when freed.
class Named : public TModelObject {
public:
    Named(char name, std::string& log) : m_name(name), m_log(log) { }
    ~Named() override { m_log += m_name; }

private:
    char m_name;
    std::string& m_log;
};

TVirtualNode* AddChild(TVirtualNode* parent)
{
    auto child = std::make_unique<TVirtualNode>();
    child->Parent = parent;
    child->Row = parent->ChildCount();
    parent->Children.push_back(std::move(child));
    return parent->Children.back().get();
}

// Builds the tree a description gives below `node`: a letter is a node, "(...)" its children.
void Build(TVirtualNode* node, const char*& shape, std::string& log)
{
    TVirtualNode* last = nullptr;
    while (*shape && *shape != ')') {
        if (*shape == '(') {
            ++shape;
            Build(last, shape, log);
            ++shape; // ')'
            continue;
        }
        last = AddChild(node);
        last->OwnedObject = std::make_unique<Named>(*shape, log);
        ++shape;
    }
}

struct TeardownCase {
    const char* shape; // the first letter is the node freed
    const char* order; // the objects freed, in order
};

void PrintTo(const TeardownCase& c, std::ostream* os) { *os << c.shape; }

class Teardown : public ::testing::TestWithParam<TeardownCase> { };

TEST_P(Teardown, FreesEachNodeBeforeTheNodesBelowItSiblingsInOrder)
{
    std::string log;
    TVirtualNode holder;
    const char* shape = GetParam().shape;
    Build(&holder, shape, log);
    ASSERT_EQ(holder.ChildCount(), 1);
    holder.Children.front().reset();
    EXPECT_EQ(log, GetParam().order);
}

INSTANTIATE_TEST_SUITE_P(Shapes, Teardown,
                         ::testing::Values(TeardownCase{"a", "a"}, TeardownCase{"a(b)", "ab"},
                                           TeardownCase{"a(bcd)", "abcd"}, TeardownCase{"a(b(c(d(e))))", "abcde"},
                                           TeardownCase{"a(b(cd)e(f(g)h)i)", "abcdefghi"},
                                           TeardownCase{"a(b(c(d))e)", "abcde"}));

TEST(Teardown, ALongChainOfNodesIsFreedWhole)
{
    constexpr int kDepth = 200000;
    std::string log;
    auto top = std::make_unique<TVirtualNode>();
    TVirtualNode* n = top.get();
    for (int i = 0; i < kDepth; ++i) {
        n = AddChild(n);
        n->OwnedObject = std::make_unique<Named>(i == kDepth - 1 ? 'z' : 'x', log);
    }
    top.reset();
    ASSERT_EQ(log.size(), std::size_t(kDepth));
    EXPECT_EQ(log.back(), 'z') << "the innermost node goes last";
    EXPECT_EQ(log.find('z'), std::size_t(kDepth - 1));
}

} // namespace

} // namespace virtual_node_teardown_test
