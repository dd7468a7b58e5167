#pragma once
// A virtual V4L2 video capture device for machines without a camera (this kernel has no loopback
// video device). Preloaded under an unchanged program, it answers at the C library's door the
// calls that reach a video node: open of the device node, ioctl on it, mmap and munmap of its
// buffers, close; every other call goes on to the C library. The node's descriptor is an eventfd
// that is readable while a filled buffer waits, so poll and select work on it as on a device.
//
//   LD_PRELOAD=/path/to/libv4l2sim.so talvex --camera v4l2:/dev/video0
//
// Settings, from the environment (a value it cannot use is reported on standard error and its
// default kept):
//   V4L2SIM_DEVICE        the node's path (default /dev/video0); the file need not exist
//   V4L2SIM_DRIVER, V4L2SIM_CARD  what VIDIOC_QUERYCAP names (default v4l2sim, Virtual camera)
//   V4L2SIM_FOOTAGE       printf pattern of the 8-bit binary PGM footage, numbered from 1
//                         (default Debian's mire-2 sequence); frames are the footage's size
//   V4L2SIM_FOOTAGE_END   loop (default) or stop (the device then delivers no more frames)
//   V4L2SIM_FORMATS       pixel formats offered, comma-separated among GREY and YUYV (default both)
//   V4L2SIM_FORMAT        the format at power-up (default GREY)
//   V4L2SIM_RATES         frame rates offered, frames per second (default 7.5,15,30); a rate asked
//                         for that is not offered gets the nearest one, as drivers do
//   V4L2SIM_RATE          the rate at power-up (default 30)
//   V4L2SIM_PACE          frames per second whatever rate was set (benchmarks)
//   V4L2SIM_FRAMES        frames delivered before the device stops delivering (default: never)
//   V4L2SIM_ERROR_EVERY   every Nth frame is delivered flagged V4L2_BUF_FLAG_ERROR (default none)
//   V4L2SIM_FAULTS        comma-separated: open (no such device), capture (the node is not a
//                         capture device), parm (the frame rate cannot be set)
//   V4L2SIM_REPORT        file the report is written to at every stream on and off, at close and
//                         when the process ends: "captures still set up: N" (1 while streaming), then
//                         "frames arrived", "frames delivered", "frames dropped", one line
//                         "frame: <footage image> <arrival s> <dequeue s>" per complete frame
//                         dequeued, in order, and "note: ..." and "misuse: ..." lines
//
// Buffers: while the stream is on, a frame arrives every frame period; it fills the oldest queued
// buffer, or is dropped when none is queued. Strictness: each of these is a misuse, written to
// standard error at once ("v4l2sim: misuse: ...") and listed in the report, and the call fails
// as the kernel would: a request on a closed descriptor; a buffer type other than video capture;
// memory other than mmap; a format or buffer request while streaming; buffers requested again
// while some are mapped; a buffer index out of range; a buffer queued twice; an mmap that is no
// buffer's offset and length; a dequeue or stream on without buffers; a blocking dequeue that
// would wait forever; a close while streaming or with buffers mapped.
