/*
 * Each thread works with its own state unless an XBorrowWorkState is alive; borrows nest, and each
 * destructor restores the state borrowed before it.
 */
#include "XWorkState.h"

namespace {

thread_local XWorkState t_own;
thread_local XWorkState* t_borrowed = nullptr;

} // namespace

XWorkState& CurrentWorkState() { return t_borrowed ? *t_borrowed : t_own; }

XBorrowWorkState::XBorrowWorkState(XWorkState& state) : m_previous(std::exchange(t_borrowed, &state)) {}

XBorrowWorkState::~XBorrowWorkState() { t_borrowed = m_previous; }
