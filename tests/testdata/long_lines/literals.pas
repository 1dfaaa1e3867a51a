program Literals;
{ Long string literals: doubled apostrophes, control characters after the closing quote,
  blanks before the closing quote, and characters that would open a comment elsewhere. }
const
  Greeting = 'It''s a long greeting that won''t fit on one line of forty characters, isn''t it?';
  Quoted = '''Quoted'' words, ''more quoted'' words and ''still more'' words to fill the line up';
  Crlf = 'The first line of a message that ends with a carriage return and a line feed'#13#10;
  Mixed = 'First piece of the text, '#13#10'second piece of the text, '#13#10'and the end of the text';
  Caret = 'A message that is ended the old way, with a caret and a letter for each control'^M^J;
  Spaces = 'A literal that holds a number of blanks at its end, to see how they are moved     ';
  Apostrophes = 'one '' two '' three '' four '' five '' six '' seven '' eight '' nine '' ten ''';
var
  Name, Msg: string;
  Count: Integer;
begin
  WriteLn('Name: ''', Name, ''' has ', Count, ' items, which is more than ''enough'' for now.');
  WriteLn('Doubled quotes at the cut: ''''''''''''''''''''''''''''''''''''''''''''''''''''''''''');
  Write('Press a key to continue, or Escape to leave the program without saving'#13#10'> ');
  Write('Line one of the prompt, with its own ending '#13#10, 'line two, ended the same way '#13#10);
  Msg := 'First half of the message ' + 'second half of the message, joined by the program';
  WriteLn('A literal with a brace { and a star (* that open no comment here, not even close ');
  WriteLn('Closing brace } and star paren *) inside a literal are text too, and stay text ', Count);
  WriteLn('a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r.s.t.u.v.w.x.y.z.a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p');
  WriteLn('1.5E-3 and 3.14159 are only text inside a literal, so they may be cut: 1.5E+10 ');
  WriteLn('A literal whose closing quote comes after a long run of blanks at the end         ');
  WriteLn('A literal that ends with a blank before its closing quote and a paren at the end ' );
  WriteLn('x', 'yy', 'zzz', 'wwww', 'vvvvv', 'uuuuuu', 'ttttttt', 'ssssssss', 'rrrrrrrrr', 'q');
  Msg := 'Tab'#9'separated'#9'values'#9'in'#9'one'#9'long'#9'literal'#9'with'#9'many'#9'fields';
  WriteLn('Blanks after this literal stay behind its quote, case n '    
    , Count);
  WriteLn('Blanks after this literal stay behind its quote, case nn '    
    , Count);
  WriteLn('Blanks after this literal stay behind its quote, case nnn '    
    , Count);
  WriteLn('Blanks after this literal stay behind its quote, case nnnn '    
    , Count);
  WriteLn('Blanks after this literal stay behind its quote, case nnnnn '    
    , Count);
  WriteLn('Blanks after this literal stay behind its quote, case nnnnnn '    
    , Count);
  WriteLn('Blanks after this literal stay behind its quote, case nnnnnnn '    
    , Count);
  WriteLn('Blanks after this literal stay behind its quote, case nnnnnnnn '    
    , Count);
  WriteLn('Blanks after this literal stay behind its quote, case nnnnnnnnn '    
    , Count);
  WriteLn('Blanks after this literal stay behind its quote, case nnnnnnnnnn '    
    , Count);
end.
