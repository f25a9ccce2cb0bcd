// Keeps the library non-empty until the first sources arrive; remove then.
namespace GT {}
