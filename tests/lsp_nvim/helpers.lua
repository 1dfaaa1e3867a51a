-- What both Neovim tests use: counted checks and whole-file reads and writes.
local M = { failures = 0 }

function M.check(ok, what)
  if not ok then
    M.failures = M.failures + 1
    io.stderr:write('FAILED: ' .. what .. '\n')
  end
end

function M.read(path)
  local file = assert(io.open(path, 'rb'))
  local bytes = file:read('*a')
  file:close()
  return bytes
end

function M.write(path, bytes)
  local file = assert(io.open(path, 'wb'))
  file:write(bytes)
  file:close()
end

return M
