// The serial line: the receive interrupt handler and ring, transmission
// with CTS and XOFF holding, line set-up, hang-up, break and the switch
// between COM1 and COM2.
#pragma once

#include <cstdint>

namespace orn {

struct Context;

constexpr int kNoByte = 256;

// Receive-interrupt handler; `arg` is the Context.
void comm_interrupt(void* arg);
void comm_send_byte(Context& ctx, uint16_t value);
int comm_send_string(Context& ctx, const char* s);
int comm_read_byte(Context& ctx);
int comm_wait_byte(Context& ctx);
void comm_setup_line(Context& ctx);
void comm_hangup(Context& ctx);
void comm_flush_input(Context& ctx);
void comm_send_break(Context& ctx);
void comm_install_handler(Context& ctx);
void comm_save_vector(Context& ctx);
void comm_restore_vector(Context& ctx);
// Moves the session to the port at `new_base` (3F8h or 2F8h) and programs it.
void comm_switch_port(Context& ctx, uint16_t new_base);

int port_index(uint16_t base);
uint16_t baud_divisor(int baud_index);
long baud_rate(int baud_index);

}  // namespace orn
