program Comments;
{ This comment doesn't close its apostrophe, and it's long enough to be cut into several lines }
var
  X: Integer; { the counter's value; it's the number of items we've seen so far in the loop }
  (* Here's another one that isn't short: the wrap pass mustn't think it's a string literal *)
  Name: string; (* a comment that ends just past the limit, with its closing star and paren *)
  Size: Word; (* one that ends with stars *****************************************************)
begin
  X := 0; { it's } WriteLn('a literal after a comment with one apostrophe, which is long', X);
  { Don't } WriteLn('Here''s a literal that follows a comment, and it''s cut on the way', X);
  (*************************************************************************************)
  {-------------------------------------------------------------------------------------}
  (* ---------- a row of dashes in a comment, followed by text that goes on -------------- *)
  (* two comments *) (* on one line, both of them long enough to be cut somewhere in it *)
  (* See Dos.FindFirst, Dos.FindNext and Crt.ClrScr; also 1.5E-3, 3.14159 and 1.5E+10. *)
  X := X + 1; (* a comment after code that reaches the limit: it's here to be cut, isn't it *)
  X := X + 2; (*a comment without blanks at its ends, that goes on and on past the limit*)
  X := X + 3; {a brace comment without blanks at its ends, that goes on past the limit too}
  X := X + 4; (* a comment ending in a star paren right at the end of a longer line of text *)
  X := X + 5; (* a comment ending in a star paren right at the end of a longer line of texts *)
  X := X + 6; (* a comment ending in a star paren right at the end of a longer line of textss *)
  X := X + 7; (* a comment ending in a star paren right at the end of a longer line of textsss *)
  X := X + 8; (* and one with a (* nested opening and a quote ' in it, which is no literal *)
  WriteLn('after all those comments, a literal with a quote'' in it, long enough to be cut');
end.
