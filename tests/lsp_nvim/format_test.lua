-- korva --lsp through Neovim's built-in LSP client, headless: format and write a buffer and
-- compare the file with the filter's output; range formatting; a korva.cfg beside the file;
-- random mutations of real files.
-- Run: HELPERS=helpers.lua KORVA=path/to/korva WORK=scratch-dir nvim --headless --clean -c 'luafile format_test.lua'
local korva = assert(os.getenv('KORVA'), 'KORVA names the program')
local work = assert(os.getenv('WORK'), 'WORK names a scratch directory')
local helpers = dofile(assert(os.getenv('HELPERS'), 'HELPERS names helpers.lua'))
local check, read, write = helpers.check, helpers.read, helpers.write

local function filtered(text, args)
  local out = vim.fn.system(vim.list_extend({ korva, '--stdin' }, args), text)
  assert(vim.v.shell_error == 0, 'korva --stdin failed')
  return out
end

-- Opens `path` in a buffer served by a fresh korva --lsp, once the server is initialized.
local function open(path)
  vim.cmd('edit! ' .. vim.fn.fnameescape(path))
  local bufnr = vim.api.nvim_get_current_buf()
  local id = vim.lsp.start_client({ name = 'korva', cmd = { korva, '--lsp' }, root_dir = work })
  vim.lsp.buf_attach_client(bufnr, id)
  local client = vim.lsp.get_client_by_id(id)
  assert(vim.wait(5000, function() return client.initialized end), 'no initialize answer')
  return bufnr, client
end

local function close(client)
  client.stop()
  vim.wait(5000, function() return client.is_stopped() end)
end

-- Formats the current buffer (lines first..last, 1-based, with a range) the way a user does.
local function format(range)
  local tick = vim.b.changedtick
  if vim.lsp.buf.format then
    vim.lsp.buf.format({ timeout_ms = 5000, range = range and {
      start = { range[1], 0 }, ['end'] = { range[2], 0 } } })
  elseif range then
    vim.lsp.buf.range_formatting({}, { range[1], 0 }, { range[2], 0 })
    vim.wait(5000, function() return vim.b.changedtick ~= tick end)
  else
    vim.lsp.buf.formatting_sync(nil, 5000)
  end
end

local sample = 'program demo;\nuses crt;\nvar i:integer;\nbegin\nfor i:=1 to 3 do\n'
  .. 'begin\nwriteln(i);\nend;\nend.\n'

-- LF text: the written file is the filter's --unix output.
do
  local path = work .. '/unix.pas'
  write(path, sample)
  local _, client = open(path)
  format()
  vim.cmd('write')
  check(read(path) == filtered(sample, { '--unix' }), 'LF buffer equals korva --stdin --unix')
  close(client)
end

-- CR LF text stays CR LF: the filter's classic output without its final Ctrl-Z.
do
  local path = work .. '/dos.pas'
  local dos = sample:gsub('\n', '\r\n')
  write(path, dos)
  local _, client = open(path)
  check(vim.bo.fileformat == 'dos', 'the buffer is read as CR LF')
  format()
  vim.cmd('write')
  local expected = filtered(dos, {}):gsub('\26+$', '')
  check(read(path) == expected, 'CR LF buffer equals korva --stdin without its Ctrl-Z')
  close(client)
end

-- A range of lines: those lines as the whole formatting gives them, all others untouched.
do
  local path = work .. '/range.pas'
  write(path, sample)
  local bufnr, client = open(path)
  format({ 5, 7 })
  local before = vim.split(sample, '\n')
  local whole = vim.split(filtered(sample, { '--unix' }), '\n')
  local after = vim.api.nvim_buf_get_lines(bufnr, 0, -1, true)
  check(#after == #before - 1, 'range formatting keeps the line count')
  for line = 1, #after do
    local want = (line >= 5 and line <= 7) and whole[line] or before[line]
    check(after[line] == want, 'range formatting, line ' .. line .. ': ' .. after[line])
  end
  check(after[6] ~= before[6], 'the range was formatted')
  close(client)
end

-- The korva.cfg of the file's directory: -r:u gives upper-case reserved words.
do
  vim.fn.mkdir(work .. '/styled', 'p')
  write(work .. '/styled/korva.cfg', '-r:u\n')
  local path = work .. '/styled/upper.pas'
  write(path, sample)
  local _, client = open(path)
  format()
  vim.cmd('write')
  check(read(path) == filtered(sample, { '--unix', '-r:u' }), 'korva.cfg -r:u is applied')
  check(read(path):find('PROGRAM demo;', 1, true) ~= nil, 'reserved words in upper case')
  close(client)
end

-- `text` as a part of a text that joins files one after another: its closing "end." ends with
-- ";" instead; nil when something may follow an "end." (notes). In the joined text, what
-- follows the first closing END. would be notes, which Korva keeps as they are and never
-- formats.
local function joinable(text)
  local at, stop = text:find('[Ee][Nn][Dd]%s*%.[%s\26]*$')
  if at and not (at > 1 and text:sub(at - 1, at - 1):match('[%w_]')) then
    local closing = text:sub(at, stop):gsub('%.', ';', 1):gsub('\26', '')
    return text:sub(1, at - 1) .. closing
  end
  if text:lower():find('end%s*%.') then return nil end
  return (text:gsub('\26+$', ''):gsub('([^\n])$', '%1\n'))
end

-- Random stretches of real files, up to a few hundred kilobytes, with random mutations (lines
-- dropped, doubled, joined, re-indented): the edits as Neovim itself applies them give the
-- filter's output, written back in the file's own encoding (Latin-1 files are sent as UTF-8);
-- a second format changes nothing.
do
  local lines, size = {}, 0
  for _, name in ipairs(vim.fn.sort(vim.fn.glob('/usr/share/fpcsrc/3.2.2/rtl/**/*.inc', false, true))) do
    if size > 1e6 then break end
    local file = read(name):gsub('\r\n', '\n')
    local part = joinable(file)
    vim.fn.system({ korva, '--stdin' }, file)
    if part and vim.v.shell_error == 0 then
      size = size + #part
      vim.list_extend(lines, vim.split(part, '\n', true))
    end
  end
  math.randomseed(20)
  local compared = 0
  for round = 1, (#lines > 0 and 8 or 0) do
    local count = math.min(#lines - 1, 200 + math.random(0, round % 4 == 0 and 8000 or 2000))
    local start = math.random(1, #lines - count)
    local piece = {}
    for i = start, start + count - 1 do piece[#piece + 1] = lines[i] end
    for _ = 1, #piece / 20 do
      local at, kind = math.random(1, #piece - 1), math.random(0, 3)
      if kind == 0 then table.remove(piece, at)
      elseif kind == 1 then table.insert(piece, at, piece[at])
      elseif kind == 2 then piece[at] = piece[at] .. ' ' .. table.remove(piece, at + 1)
      else piece[at] = '   ' .. vim.trim(piece[at]) end
    end
    local text = table.concat(piece, '\n') .. '\n'
    local expected = vim.fn.system({ korva, '--stdin', '--unix' }, text)
    if vim.v.shell_error == 0 then  -- a refusal of the guard changes nothing
      compared = compared + 1
      local path = work .. '/random' .. round .. '.pas'
      write(path, text)
      local _, client = open(path)
      format()
      vim.cmd('write')
      check(read(path) == expected, 'random round ' .. round .. ': Neovim\'s edits give the filter output')
      local tick = vim.b.changedtick
      format()
      check(vim.b.changedtick == tick, 'random round ' .. round .. ': a second format changes nothing')
      close(client)
    end
  end
  check(#lines == 0 or compared >= 4, 'random rounds compared: ' .. compared)
end

if helpers.failures > 0 then
  vim.cmd('cquit 1')
end
print('neovim: all checks passed')
vim.cmd('qall!')
