program Words;
var
Try, Class, Except, Finally, Public, Strict: Integer;
Initialization: Boolean;
procedure Private;
begin
Try := 1;
Class := Try + 1;
Except := Class;
Finally := Except
end;
begin
Private;
Initialization := Public = Strict
end.
