-- The README's Neovim 0.7 snippet itself, taken from the README, in Neovim headless: the
-- filetype of an upper-case *.PAS, format on save (twice: the second changes nothing), a
-- buffer of mixed line ends that never grows, :KorvaFormat on a range, on-type formatting
-- after ";" and after Enter.
-- Run: HELPERS=helpers.lua KORVA=path/to/korva README=path/to/README.md WORK=scratch-dir nvim --headless --clean
--      -c 'luafile readme_snippet_test.lua'   (with korva on the PATH)
local korva = assert(os.getenv('KORVA'), 'KORVA names the program')
local work = assert(os.getenv('WORK'), 'WORK names a scratch directory')
local helpers = dofile(assert(os.getenv('HELPERS'), 'HELPERS names helpers.lua'))
local check, read, write = helpers.check, helpers.read, helpers.write

local function filtered(text)
  local out = vim.fn.system({ korva, '--stdin', '--unix' }, text)
  assert(vim.v.shell_error == 0, 'korva --stdin failed')
  return out
end

local readme = read(assert(os.getenv('README'), 'README names the README'))
local snippet = readme:match('<!%-%- neovim%-0%.7%-snippet %-%->\n```lua\n(.-)\n```')
assert(snippet, 'the README has the Neovim 0.7 snippet')
write(work .. '/snippet.lua', snippet)
vim.cmd('luafile ' .. work .. '/snippet.lua')

-- Opens `path` and waits until the snippet's server serves the buffer.
local function open(path)
  vim.cmd('edit! ' .. vim.fn.fnameescape(path))
  check(vim.bo.filetype == 'pascal', path .. ' gets the filetype pascal')
  local served = vim.wait(5000, function()
    local clients = vim.lsp.buf_get_clients(0)
    local _, client = next(clients)
    return client ~= nil and client.initialized
  end)
  check(served, path .. ' is served by korva')
  return vim.api.nvim_get_current_buf()
end

local function wait_for_change(tick)
  vim.wait(5000, function() return vim.b.changedtick ~= tick end)
end

local sample = 'program demo;\nuses crt;\nvar i:integer;\nbegin\nfor i:=1 to 3 do\n'
  .. 'begin\nwriteln(i);\nend;\nend.\n'

-- Format on save, in an upper-case file name; a second save changes nothing.
do
  local path = work .. '/DEMO.PAS'
  write(path, sample)
  open(path)
  vim.cmd('write')
  check(read(path) == filtered(sample), 'saved DEMO.PAS equals korva --stdin --unix')
  vim.cmd('write')
  check(read(path) == filtered(sample), 'a second save changes nothing')
end

-- Mixed line ends (Neovim keeps the CRs as text): each line keeps its own, and saving again
-- and again never adds a line.
do
  local path = work .. '/MIXED.INC'
  write(path, 'program a;\r\nbegin\nx:=1; y:=2;\r\nend.\n')
  open(path)
  vim.cmd('write')
  local first = read(path)
  check(first == 'Program a;\r\nBegin\n  X := 1; Y := 2;\r\nEnd.\n', 'mixed buffer: ' .. first)
  for _ = 1, 3 do vim.cmd('write') end
  check(read(path) == first, 'mixed buffer stays as it is over further saves')
end

-- :KorvaFormat on lines 3 and 4 of a text whose change reaches past them.
do
  local text = 'program a;\nbegin\nx:=1;\ny:=2;\nif a then begin\nz:=3; end;\nend.\n'
  local path = work .. '/RANGE.PAS'
  write(path, text)
  local bufnr = open(path)
  local tick = vim.b.changedtick
  vim.cmd('3,4KorvaFormat')
  wait_for_change(tick)
  local after = vim.api.nvim_buf_get_lines(bufnr, 0, -1, true)
  local whole = vim.split(filtered(text), '\n')
  local before = vim.split(text, '\n')
  for line = 1, #after do
    local want = (line == 3 or line == 4) and whole[line] or before[line]
    check(after[line] == want, 'range line ' .. line .. ': ' .. after[line])
  end
end

-- Typing ";" at the end of a line re-indents that line, and only its indentation.
do
  local path = work .. '/TYPED.PAS'
  write(path, 'program a;\nbegin\nx:=1\nend.\n')
  local bufnr = open(path)
  vim.api.nvim_win_set_cursor(0, { 3, 0 })
  local tick = vim.b.changedtick
  vim.api.nvim_feedkeys('A;', 'xt', false)
  vim.api.nvim_feedkeys(vim.api.nvim_replace_termcodes('<Esc>', true, false, true), 'xt', false)
  wait_for_change(tick + 1)
  vim.wait(2000, function() return vim.api.nvim_buf_get_lines(bufnr, 2, 3, true)[1] ~= 'x:=1;' end)
  check(vim.api.nvim_buf_get_lines(bufnr, 2, 3, true)[1] == '  x:=1;',
    'typing ";" re-indents: ' .. vim.api.nvim_buf_get_lines(bufnr, 2, 3, true)[1])
end

-- Enter at the end of a line re-indents the line it ends, and only its indentation.
do
  local path = work .. '/ENTER.PAS'
  write(path, 'program a;\nbegin\nx:=1;\nend.\n')
  local bufnr = open(path)
  vim.api.nvim_win_set_cursor(0, { 3, 0 })
  local tick = vim.b.changedtick
  vim.api.nvim_feedkeys(vim.api.nvim_replace_termcodes('A<CR><Esc>', true, false, true), 'xt', false)
  wait_for_change(tick + 1)
  vim.wait(2000, function() return vim.api.nvim_buf_get_lines(bufnr, 2, 3, true)[1] ~= 'x:=1;' end)
  local lines = vim.api.nvim_buf_get_lines(bufnr, 0, -1, true)
  check(lines[3] == '  x:=1;' and #lines == 5, 'Enter re-indents the line it ends: ' .. lines[3])
end

if helpers.failures > 0 then
  vim.cmd('cquit 1')
end
print('neovim README snippet: all checks passed')
vim.cmd('qall!')
