program Blanks;
var
  X: Integer;

begin
  if X > 0 then
  begin

    X := 1;   
	
  end;
  WriteLn ('A line long enough to be cut by the wrap pass at sixty', X, X, X, X);
  { a comment   
    over lines  }
end.  
